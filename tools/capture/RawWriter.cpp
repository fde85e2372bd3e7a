/*
 * Turns pictures into rgb24 bytes and writes them to one output, on the calling thread or through
 * a pool of workers. With workers, an 8-bit frame is drawn into a slot from Place, queued by
 * WriteIndexed, packed by whichever worker takes it, and written when its number comes up. One
 * mutex guards the queue, the Busy flags, the counters and the failure state, while packing and
 * output run outside it. Start must come first, since it sizes the slots that everything else
 * uses.
 */
#include "tools/capture/RawWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/capture/Rgb24.h"
#include "tools/output/StopSignals.h"

namespace {
// Places for frames on their way: one being drawn, one for each worker and
// some slack, so that a worker slow for a frame holds nothing up.
constexpr std::size_t kSpareSlots = 3;
}  // namespace

void TRawWriter::Start(int Width, int Height, int Workers) {
  pixels_ = static_cast<std::size_t>(Width) * Height;
  // Four workers get 4 + 3 = 7 slots. The vector must keep its size once threads run, as they hold
  // references into it.
  slots_ = std::vector<TSlot>(Workers > 0 ? Workers + kSpareSlots : 1);
  for (TSlot& s : slots_) s.Indices.reset(new std::uint8_t[pixels_]);
  for (int k = 0; k < Workers; ++k) workers_.emplace_back([this] { Work(); });
}

// errno belongs to each thread, so a worker's failure reaches the caller through error_.
bool TRawWriter::FailedLocked() {
  if (failed_) errno = error_;
  return failed_;
}

// Call without the mutex held. errno is read before locking can disturb it, and only the first
// failure is kept.
bool TRawWriter::Fails() {
  const int error = errno;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed_) error_ = error;
  failed_ = true;
  done_.notify_all();
  work_.notify_all();
  errno = error_;
  return false;
}

// Once this returns true no worker is using out_, so the caller may write to it directly.
bool TRawWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return failed_ || written_ == queued_; });
  return !FailedLocked();
}

bool TRawWriter::Write(const std::uint32_t* Pixels, int Width, int Height) {
  if (!Drain()) return false;
  const std::size_t rowPixels = static_cast<std::size_t>(Width);
  chunk_.resize(rowPixels * kChunkRows * 3);
  for (int y = 0; y < Height; y += kChunkRows) {
    // The last chunk may be short: 100 rows go out as 32, 32, 32 and 4.
    const std::size_t count = rowPixels * static_cast<std::size_t>(std::min(kChunkRows, Height - y));
    PackRgb24(Pixels + rowPixels * static_cast<std::size_t>(y), count, chunk_.data());
    if (!out_.Write(chunk_.data(), count * 3)) return Fails();
  }
  ++frames_;
  return true;
}

bool TRawWriter::WriteNow(const std::uint8_t* Indices, const std::uint32_t* Colors) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (FailedLocked()) return false;
  }
  TRgb24Pairs pairs;
  MakeRgb24Pairs(Colors, pairs);
  chunk_.resize(kChunkPixels * 3);
  for (std::size_t at = 0; at < pixels_; at += kChunkPixels) {
    const std::size_t count = std::min(kChunkPixels, pixels_ - at);
    PackIndexedRgb24(Indices + at, count, pairs, chunk_.data());
    if (!out_.Write(chunk_.data(), count * 3)) return Fails();
  }
  ++frames_;
  return true;
}

std::uint8_t* TRawWriter::Place() {
  std::unique_lock<std::mutex> lock(mutex_);
  TSlot& slot = slots_[next_];
  done_.wait(lock, [&] { return failed_ || !slot.Busy; });
  if (FailedLocked()) return nullptr;
  // Busy is set only by WriteIndexed; until then, moving next_ on is what keeps the following
  // Place off this slot.
  next_ = (next_ + 1) % slots_.size();
  return slot.Indices.get();
}

bool TRawWriter::WriteIndexed(const std::uint8_t* Indices, const std::uint32_t* Colors) {
  if (workers_.empty()) return WriteNow(Indices, Colors);
  auto slotOf = [this](const std::uint8_t* p) {
    return std::find_if(slots_.begin(), slots_.end(),
                        [p](const TSlot& s) { return s.Indices.get() == p; });
  };
  auto slot = slotOf(Indices);
  bool again = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (FailedLocked()) return false;
    again = slot == slots_.end() || slot->Busy;
  }
  // The same picture shown again is a frame of its own, in a place of its own.
  if (again) {
    std::uint8_t* copy = Place();
    if (copy == nullptr) return Drain();
    std::memcpy(copy, Indices, pixels_);
    slot = slotOf(copy);
  }
  // No lock is needed: workers leave a slot alone until its job is queued.
  std::memcpy(slot->Colors, Colors, sizeof slot->Colors);
  std::lock_guard<std::mutex> lock(mutex_);
  if (FailedLocked()) return false;
  slot->Busy = true;
  // Frame numbers count from 0, so a job's turn comes when written_ equals its number.
  jobs_.push_back({queued_++, static_cast<std::size_t>(slot - slots_.begin())});
  work_.notify_one();
  return true;
}

void TRawWriter::Work() {
  // A stop signal that another thread takes still ends this one's write.
  TStopSignalThread listed;
  std::unique_ptr<std::uint8_t[]> rgb(new std::uint8_t[pixels_ * 3]);
  TRgb24Pairs pairs;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || failed_ || !jobs_.empty(); });
    if (failed_ || jobs_.empty()) return;
    const TJob job = jobs_.front();
    jobs_.pop_front();
    TSlot& slot = slots_[job.Slot];
    lock.unlock();
    MakeRgb24Pairs(slot.Colors, pairs);
    PackIndexedRgb24(slot.Indices.get(), pixels_, pairs, rgb.get());
    lock.lock();
    // The pixels now sit in this worker's own buffer, so the slot can be reused before the frame
    // is written.
    slot.Busy = false;
    done_.notify_all();
    // Frames go out in the order they came.
    done_.wait(lock, [&] { return failed_ || written_ == job.Frame; });
    if (failed_) return;
    // Only the worker whose number matches written_ gets here, so out_ has one user even without
    // the lock.
    lock.unlock();
    if (!out_.Write(rgb.get(), pixels_ * 3)) {
      Fails();
      lock.lock();
      // failed_ is now set, so the next pass returns.
      continue;
    }
    lock.lock();
    ++written_;
    done_.notify_all();
  }
}

bool TRawWriter::Finish() {
  const bool ok = Drain();
  // Stop may change errno while joining, so Drain's value is kept.
  const int error = errno;
  Stop();
  errno = error;
  return ok;
}

void TRawWriter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    // Whatever is queued is dropped: the output is being given up or is out.
    if (written_ != queued_ && !failed_) {
      failed_ = true;
      error_ = EINTR;
    }
  }
  work_.notify_all();
  done_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

std::int64_t TRawWriter::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_ + written_;
}
