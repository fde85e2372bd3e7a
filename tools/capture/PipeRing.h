// A ring of bytes on its way into a pipe: filled at the head, sent from the
// tail. Its capacity is set when it is made and never grows: an encoder
// holds empty rings (capacity 0, never to be filled) until it starts and
// moves rings of their real size in then; Clear drops what is left when the
// pipe closes.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class TPipeRing {
 public:
  explicit TPipeRing(std::size_t Capacity)
      : bytes_(new std::uint8_t[Capacity]), capacity_(Capacity) {}

  std::size_t Size() const { return size_; }
  std::size_t Room() const { return capacity_ - size_; }
  // The free bytes that follow the head without a break.
  std::uint8_t* Head(std::size_t& Length) {
    const std::size_t at = (tail_ + size_) % capacity_;
    Length = std::min(Room(), capacity_ - at);
    return bytes_.get() + at;
  }
  void Filled(std::size_t Length) { size_ += Length; }
  // The filled bytes that follow the tail without a break.
  const std::uint8_t* Tail(std::size_t& Length) const {
    Length = std::min(size_, capacity_ - tail_);
    return bytes_.get() + tail_;
  }
  void Sent(std::size_t Length) {
    tail_ = (tail_ + Length) % capacity_;
    size_ -= Length;
  }
  void Clear() { tail_ = size_ = 0; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;  // not zeroed: every byte is written before it is sent
  std::size_t capacity_;
  std::size_t tail_ = 0, size_ = 0;
};
