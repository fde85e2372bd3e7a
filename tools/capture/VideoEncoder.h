// Encodes the capture into a video with the ffmpeg program: rgb24 frames on
// one pipe and s16le sound on another, fed without blocking on either, so
// ffmpeg can take them in whatever order it needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/output/OutputFile.h"
#include "tools/capture/PipeRing.h"
#include "tools/capture/VideoSettings.h"

// The file format of a video, chosen by the output's name: ".mp4" an MP4
// (its index moved to the front of the file when done, so playing can start
// at once), ".mkv" Matroska. A stream cannot be gone back over: an MP4 there
// is fragmented, each piece with its own index, and any other name is
// Matroska.
enum class TVideoContainer { Mp4, Matroska };
bool ChooseVideoContainer(const TOutputFile& Out, TVideoContainer& Container,
                          std::string& Error);

class TVideoEncoder {
 public:
  TVideoEncoder();
  ~TVideoEncoder();
  TVideoEncoder(const TVideoEncoder&) = delete;
  TVideoEncoder& operator=(const TVideoEncoder&) = delete;

  // Starts ffmpeg (found on PATH) writing into Out: a file through the
  // descriptor we hold (POSIX) or by its temporary name, which no one can
  // move while we hold it (Windows); a stream on ffmpeg's standard output.
  // Frames are Width by Height; the first is that of tick FirstTick.
  bool Start(TOutputFile& Out, TVideoContainer Container, const TVideoSettings& Settings,
             int Width, int Height, std::int64_t FirstTick, std::string& Error);
  // The picture standing at tick Tick (0x00RRGGBB words, rows top-down);
  // at 50 frames a second only every second tick from the first makes a
  // frame.
  bool WriteFrame(const std::uint32_t* Pixels, std::int64_t Tick);
  // Samples: Frames interleaved stereo frames.
  bool WriteSound(const std::int16_t* Samples, std::size_t Frames);
  // Ends both streams and waits for ffmpeg to finish the file; a stop
  // signal ends the wait (false).
  bool Finish(std::string& Error);
  // Ends ffmpeg now and waits for it to go: POSIX asks its process group
  // to end, and a second later makes it. What ffmpeg says from then on is
  // not passed on.
  void Abandon();
  std::int64_t Frames() const { return frames_; }
  // The bytes ffmpeg wrote, once Finish has succeeded: into a file, or a
  // stream that is a regular file; -1 on another stream, such as a pipe,
  // which the tool does not see.
  std::int64_t Bytes() const { return bytes_; }

 private:
  // ffmpeg's process and our ends of its two pipes, as the system has them.
  struct TProcess;

  // Starts ffmpeg with Args, the picture's pipe as its descriptor 3 and the
  // sound's as 4 (kVideoFdInChild, kSoundFdInChild), a file output as 5;
  // Args[0] is the program's name.
  bool Launch(TOutputFile& Out, std::vector<std::string>& Args, std::string& Error);
  // The name ffmpeg writes a file output by.
  static std::string FileArgument(const TOutputFile& Out);
  // Sends what the pipes take, and waits while the video ring holds more
  // than VideoKeep bytes or the sound ring more than SoundKeep.
  bool Pump(std::size_t VideoKeep, std::size_t SoundKeep, bool Ending = false);
  void ClosePipes();
  // The size of Fd where it is a regular file, or -1; each system's.
  static std::int64_t FileSize(int Fd);
  // What ffmpeg has written into the output since Start.
  void CountBytes();

  std::string path_;
  std::unique_ptr<TProcess> process_;
  std::size_t frameBytes_ = 0;
  int ticksPerFrame_ = 1;
  std::int64_t firstTick_ = 0;
  TPipeRing video_{0}, sound_{0};
  bool broken_ = false;
  std::int64_t frames_ = 0;
  int outFd_ = -1;
  std::int64_t sizeAtStart_ = -1;
  std::int64_t bytes_ = -1;
};

// The descriptors ffmpeg reads the two streams from, whatever the system,
// and where POSIX hands it a file output.
constexpr int kVideoFdInChild = 3;
constexpr int kSoundFdInChild = 4;
constexpr int kOutputFdInChild = 5;
