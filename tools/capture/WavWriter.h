// Writes 48 kHz stereo 16-bit sound as a WAV file. Into a file the sizes are
// filled in at the end, into standard output too where it is a regular file
// that can be seeked; a pipe, FIFO or device cannot be gone back over, so
// there the header carries the sizes that mean "length unknown", as ffmpeg
// and sox write them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/output/OutputFile.h"

class TWavWriter {
 public:
  explicit TWavWriter(TOutputFile& Out) : out_(Out) {}
  // The header. False with Error set on failure.
  bool Start(std::string& Error);
  // Samples: Frames interleaved stereo frames. False with Error set when the
  // output fails, a stop signal interrupts it or the sound outgrows a WAV.
  bool Write(const std::int16_t* Samples, std::size_t Frames, std::string& Error);
  // Completes the header of a file.
  bool Finish(std::string& Error);
  std::int64_t Frames() const { return frames_; }
  // What the output holds: the header and the frames.
  std::int64_t Bytes() const;

 private:
  TOutputFile& out_;
  std::int64_t frames_ = 0;
};
