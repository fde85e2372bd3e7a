// Writes 48 kHz stereo 16-bit sound as a WAV file, streamed, with the sizes
// filled in at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "PendingFile.h"

class TWavWriter {
 public:
  bool Open(const std::string& Path, std::string& Error);
  // Samples: Frames interleaved stereo frames.
  bool Write(const std::int16_t* Samples, std::size_t Frames);
  // Completes the header and puts the file in place.
  bool Close(std::string& Error);
  void Abandon();
  std::int64_t Frames() const { return frames_; }

 private:
  TPendingFile pending_;
  std::FILE* file_ = nullptr;
  std::int64_t frames_ = 0;
  bool tooLong_ = false;
};
