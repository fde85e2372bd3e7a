// Encodes the capture into a video with the ffmpeg program: rgb24 frames on
// one pipe and s16le sound on another, fed without blocking on either, so
// ffmpeg can take them in whatever order it needs.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "OutputFile.h"
#include "PipeRing.h"
#include "VideoSettings.h"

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
  // name, a stream on ffmpeg's standard output. Frames are Width by Height.
  bool Start(TOutputFile& Out, TVideoContainer Container, const TVideoSettings& Settings,
             int Width, int Height, std::string& Error);
  // The picture standing at tick Tick (0x00RRGGBB words, rows top-down);
  // at 50 frames a second only even ticks make a frame.
  bool WriteFrame(const std::uint32_t* Pixels, std::int64_t Tick);
  // Samples: Frames interleaved stereo frames.
  bool WriteSound(const std::int16_t* Samples, std::size_t Frames);
  // Ends both streams and waits for ffmpeg to finish the file.
  bool Finish(std::string& Error);
  // Stops ffmpeg at once and waits for it to go.
  void Abandon();
  std::int64_t Frames() const { return frames_; }

 private:
  struct TPipe {
    explicit TPipe(std::size_t Capacity) : Ring(Capacity) {}
    int Fd = -1;
    TPipeRing Ring;
  };
  // Sends what the pipes take, and waits while the video ring holds more
  // than VideoKeep bytes or the sound ring more than SoundKeep.
  bool Pump(std::size_t VideoKeep, std::size_t SoundKeep, bool Ending = false);
  void ClosePipes();

  std::string path_;
  pid_t child_ = -1;
  std::size_t frameBytes_ = 0;
  int ticksPerFrame_ = 1;
  TPipe video_{0}, sound_{0};
  bool broken_ = false;
  std::int64_t frames_ = 0;
};
