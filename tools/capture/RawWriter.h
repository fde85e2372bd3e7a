// Writes window pictures as raw rgb24 frames, one after another.
#pragma once
#include <cstdint>
#include <vector>

#include "OutputFile.h"

class TRawWriter {
 public:
  explicit TRawWriter(TOutputFile& Out) : out_(Out) {}
  // Pixels are 0x00RRGGBB words, rows top-down. False with errno set when
  // the output fails or a stop signal interrupts it.
  bool Write(const std::uint32_t* Pixels, int Width, int Height);
  std::int64_t Frames() const { return frames_; }

 private:
  TOutputFile& out_;
  // Rows are packed and written a chunk at a time, so the packed bytes are
  // still in the cache when they are written out.
  static constexpr int kChunkRows = 32;
  std::vector<std::uint8_t> chunk_;
  std::int64_t frames_ = 0;
};
