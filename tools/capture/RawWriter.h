// Writes window pictures as raw rgb24 frames, one after another. A frame
// drawn in 8 bits is turned into rgb24 and written by a worker thread while
// the show goes on with the next one; frames still reach the output whole
// and in the order they came, whichever worker made them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/output/OutputFile.h"

class TRawWriter {
 public:
  explicit TRawWriter(TOutputFile& Out) : out_(Out) {}
  ~TRawWriter() { Stop(); }
  TRawWriter(const TRawWriter&) = delete;
  TRawWriter& operator=(const TRawWriter&) = delete;

  // Frames of Width by Height; Workers threads make and write the 8-bit
  // ones (0: the caller does, at once).
  void Start(int Width, int Height, int Workers);
  // Whether the 8-bit frames are made and written on the caller, within
  // WriteIndexed (Start with no workers).
  bool PacksOnCaller() const { return workers_.empty(); }
  // Pixels are 0x00RRGGBB words, rows top-down; written by the caller once
  // every frame before it is out. False with errno set when the output
  // fails or a stop signal interrupts it.
  bool Write(const std::uint32_t* Pixels, int Width, int Height);
  // Where the next 8-bit frame's indices go (Width * Height bytes), free
  // until the frame after it is placed; null, with errno set, once the
  // output has failed.
  // Waits while every place is still being written.
  std::uint8_t* Place();
  // The frame whose indices Place gave, through its 256 colours
  // (0x00RRGGBB): queued behind the frames before it. False with errno set
  // once the output has failed.
  bool WriteIndexed(const std::uint8_t* Indices, const std::uint32_t* Colors);
  // Every frame written and the workers gone; false with errno set when the
  // output failed.
  bool Finish();
  // The workers gone now, whatever is still unwritten.
  void Stop();
  std::int64_t Frames() const;
  // What those frames come to.
  std::int64_t Bytes() const { return Frames() * static_cast<std::int64_t>(pixels_) * 3; }

 private:
  struct TSlot {
    std::unique_ptr<std::uint8_t[]> Indices;
    std::uint32_t Colors[256];
    bool Busy = false;  // queued or being made: not to be placed
  };
  struct TJob {
    std::int64_t Frame;
    std::size_t Slot;
  };
  void Work();
  bool Drain();
  bool WriteNow(const std::uint8_t* Indices, const std::uint32_t* Colors);
  bool FailedLocked();  // sets errno
  bool Fails();         // notes the failure of errno; false

  TOutputFile& out_;
  std::size_t pixels_ = 0;
  // Rows are packed and written a chunk at a time on the caller, so the
  // packed bytes are still in the cache when they are written out.
  static constexpr int kChunkRows = 32;
  static constexpr std::size_t kChunkPixels = 640 * kChunkRows;
  std::vector<std::uint8_t> chunk_;
  std::int64_t frames_ = 0;  // written by the caller

  mutable std::mutex mutex_;
  std::condition_variable work_;  // a job, or the end
  std::condition_variable done_;  // a slot freed, a frame written, a failure
  std::vector<TSlot> slots_;
  std::size_t next_ = 0;  // the slot Place gives next
  std::deque<TJob> jobs_;
  std::int64_t queued_ = 0, written_ = 0;  // frames, by the workers
  bool ending_ = false, failed_ = false;
  int error_ = 0;
  std::vector<std::thread> workers_;
};
