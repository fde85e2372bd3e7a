// Writes window pictures as raw rgb24 frames.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TRawWriter {
 public:
  // "-" writes to standard output. Returns false and sets Error on failure.
  bool Open(const std::string& Path, std::string& Error);
  // Pixels are 0x00RRGGBB words, rows top-down.
  bool Write(const std::uint32_t* Pixels, int Width, int Height);
  bool Close(std::string& Error);
  std::int64_t Frames() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::string path_;
  // Rows are packed and written a chunk at a time, so the packed bytes are
  // still in the cache when they are written out.
  static constexpr int kChunkRows = 32;
  std::vector<std::uint8_t> chunk_;
  std::int64_t frames_ = 0;
};
