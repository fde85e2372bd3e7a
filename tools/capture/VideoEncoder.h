// Encodes the capture into an MP4 with the ffmpeg program: rgb24 frames on
// one pipe and s16le sound on another, fed without blocking on either, so
// ffmpeg can take them in whatever order it needs.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OutputFile.h"

// The file format of a video, chosen by the output's name: ".mp4" an MP4
// (moved to the front of the file when done, so playing can start at once),
// ".mkv" Matroska. A stream cannot be gone back over, so there it is
// Matroska whatever the name, and an MP4 name is refused.
enum class TVideoContainer { Mp4, Matroska };
bool ChooseVideoContainer(const TOutputFile& Out, TVideoContainer& Container,
                          std::string& Error);

class TVideoEncoder {
 public:
  // Starts ffmpeg (found on PATH) writing into Out: a file by its temporary
  // name, a stream on ffmpeg's standard output.
  bool Start(TOutputFile& Out, TVideoContainer Container, int Width, int Height,
             std::string& Error);
  // Pixels: 0x00RRGGBB words, rows top-down.
  bool WriteFrame(const std::uint32_t* Pixels);
  // Samples: Frames interleaved stereo frames.
  bool WriteSound(const std::int16_t* Samples, std::size_t Frames);
  // Ends both streams and waits for ffmpeg to finish the file.
  bool Finish(std::string& Error);
  // Stops ffmpeg at once and waits for it to go.
  void Abandon();
  std::int64_t Frames() const { return frames_; }

 private:
  struct TPipe {
    int Fd = -1;
    std::vector<std::uint8_t> Queue;
    std::size_t Sent = 0;
    std::size_t Backlog() const { return Queue.size() - Sent; }
  };
  bool Pump(std::size_t VideoLimit, std::size_t SoundLimit, bool Ending = false);
  void ClosePipes();

  std::string path_;
  pid_t child_ = -1;
  TPipe video_, sound_;
  int width_ = 0, height_ = 0;
  bool broken_ = false;
  std::int64_t frames_ = 0;
};
