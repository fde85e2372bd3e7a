#include "VideoEncoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Rgb24.h"
#include "StopSignals.h"
#include "midas/MidasOutput.h"
#include "shell/Unit1.h"
#include "win32/LittleEndian.h"

extern char** environ;

namespace {
constexpr const char* kEncoder = "ffmpeg";
// The descriptors ffmpeg reads the two streams from.
constexpr int kVideoFdInChild = 3;
constexpr int kSoundFdInChild = 4;
// Our ends are moved above these, so that setting up the child's
// descriptors can never overwrite one that is still to be moved.
constexpr int kFirstHighFd = 10;
// Frames held back while ffmpeg is busy, and sound bytes (about 10 s). The
// frames also give the sound its lead: ffmpeg opens the sound input only
// after the picture one, and waits there for a whole packet of sound.
constexpr std::size_t kVideoBacklogFrames = 16;
constexpr std::size_t kSoundBacklogBytes = std::size_t{2} << 20;
constexpr int kPipeBytes = 1 << 20;

bool HighPipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, kFirstHighFd);
  writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, kFirstHighFd);
  close(fds[0]);
  close(fds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return false;
  }
  // A frame in one go rather than in 16 pieces of the default 64 KB, where
  // the system allows it; no harm where it does not.
  fcntl(writeEnd, F_SETPIPE_SZ, kPipeBytes);
  return fcntl(writeEnd, F_SETFL, O_NONBLOCK) == 0;
}

// Waits for the child; a stop signal ends the wait early (false).
bool Reap(pid_t child, int& status) {
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR || StopSignal() != 0) return false;
  }
  return true;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}
}  // namespace

bool ChooseVideoContainer(const TOutputFile& Out, TVideoContainer& Container,
                          std::string& Error) {
  const std::string& path = Out.Path();
  const auto dot = path.rfind('.');
  std::string extension =
      dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4" && Out.IsStream()) {
    Error = "--video \"" + path +
            "\": an MP4 needs a file it can go back over; a stream takes Matroska (.mkv)";
    return false;
  }
  if (extension == ".mp4") {
    Container = TVideoContainer::Mp4;
  } else if (extension == ".mkv" || Out.IsStream()) {
    Container = TVideoContainer::Matroska;
  } else {
    Error = "--video \"" + path + "\": the name must end in .mp4 or .mkv";
    return false;
  }
  return true;
}

int TVideoSettings::TicksPerFrame() const { return kTicksPerSecond / FramesPerSecond; }

bool TVideoEncoder::Start(TOutputFile& Out, TVideoContainer Container,
                          const TVideoSettings& Settings, int Width, int Height,
                          std::string& Error) {
  frameBytes_ = static_cast<std::size_t>(Width) * Height * 3;
  ticksPerFrame_ = Settings.TicksPerFrame();
  video_.Ring = TPipeRing((kVideoBacklogFrames + 1) * frameBytes_);
  sound_.Ring = TPipeRing(kSoundBacklogBytes + kSoundBacklogBytes / 4);
  path_ = Out.Path();
  const bool stream = Out.IsStream();
  if (!stream) Out.CloseFd();  // ffmpeg opens the file again by name

  int videoRead = -1, soundRead = -1;
  if (!HighPipe(videoRead, video_.Fd) || !HighPipe(soundRead, sound_.Fd)) {
    Error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    if (videoRead >= 0) close(videoRead);
    Abandon();
    return false;
  }

  const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  const std::string rate = std::to_string(Settings.FramesPerSecond);
  const std::string videoIn = "pipe:" + std::to_string(kVideoFdInChild);
  const std::string soundIn = "pipe:" + std::to_string(kSoundFdInChild);
  const std::string sampleRate = std::to_string(kMusicRate);
  const std::string channels = std::to_string(kMusicChannels);
  const int scale = Settings.ScaleOrDefault();
  std::vector<std::string> args = {
      kEncoder, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // Both inputs are fully described, so no probing: a probe of one
      // pipe could wait for data that only comes once the other is read.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
      "-framerate", rate, "-i", videoIn,
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "s16le", "-ar", sampleRate, "-ac", channels, "-i", soundIn,
      "-map", "0:v:0", "-map", "1:a:0"};
  auto add = [&args](std::initializer_list<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  // Whole-number nearest-neighbour scaling: exact blocks.
  if (scale > 1)
    add({"-vf", "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) +
                    ":flags=neighbor"});
  const std::string crf = std::to_string(Settings.CrfOrDefault());
  if (Settings.Lossless)
    add({"-c:v", "libx264rgb", "-preset", Settings.PresetOrDefault(), "-crf", crf,
         "-pix_fmt", "rgb24"});
  else
    add({"-c:v", "libx264", "-profile:v", "high", "-preset", Settings.PresetOrDefault(),
         "-crf", crf,
         // ultrafast leaves out the arithmetic coder and the 8x8 transform,
         // and so makes Constrained Baseline; with both back it is High and
         // a sixth smaller, for up to a tenth more time. The slower presets
         // have them anyway.
         "-x264-params", "cabac=1:8x8dct=1", "-pix_fmt", "yuv420p",
         // ffmpeg's conversion is BT.601 in limited range; said in the
         // stream, so that players do not guess HD's matrix for 960 lines.
         "-color_range", "tv", "-colorspace", "smpte170m", "-color_primaries", "smpte170m",
         "-color_trc", "smpte170m"});
  add({"-r", rate});
  if (!Settings.Lossless)
    add({"-c:a", "aac", "-b:a", "192k"});
  else if (Container == TVideoContainer::Matroska)
    add({"-c:a", "flac"});
  else
    add({"-c:a", "alac"});  // FLAC in MP4 is still experimental in ffmpeg
  add({"-ar", sampleRate, "-ac", channels});
  if (Container == TVideoContainer::Mp4)
    add({"-movflags", "+faststart", "-f", "mp4"});
  else
    add({"-f", "matroska"});
  // A file is opened by ffmpeg in its own folder, by a name that "file:"
  // keeps a plain file name; a stream is ffmpeg's standard output.
  args.push_back(stream ? "pipe:1" : "file:" + Out.TempName());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // First, while the folder's descriptor is still the one we opened: the
  // moves below may land on its number.
  if (!stream) posix_spawn_file_actions_addfchdir_np(&actions, Out.DirFd());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stream)
    posix_spawn_file_actions_adddup2(&actions, Out.Fd(), 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, videoRead, kVideoFdInChild);
  posix_spawn_file_actions_adddup2(&actions, soundRead, kSoundFdInChild);
  // Nothing else of ours, or of whoever started us, stays open in ffmpeg.
  posix_spawn_file_actions_addclosefrom_np(&actions, kSoundFdInChild + 1);
  // ffmpeg gets a process group of its own, so a Ctrl+C at the terminal
  // reaches only us and we end it in order; and the signal dispositions of
  // a fresh program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int rc = posix_spawnp(&child_, kEncoder, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(videoRead);
  close(soundRead);
  if (rc != 0) {
    child_ = -1;
    Error = rc == ENOENT ? "cannot run ffmpeg: it is not installed (not found on PATH)"
                         : std::string("cannot run ffmpeg: ") + std::strerror(rc);
    Abandon();
    return false;
  }
  return true;
}

bool TVideoEncoder::Pump(std::size_t VideoKeep, std::size_t SoundKeep, bool Ending) {
  while (!broken_) {
    // At the end each stream is closed once sent, so ffmpeg sees the end of
    // the sound while it may still be taking pictures, and the other way.
    if (Ending)
      for (TPipe* p : {&video_, &sound_})
        if (p->Fd >= 0 && p->Ring.Size() == 0) {
          close(p->Fd);
          p->Fd = -1;
        }
    const bool wait = (video_.Fd >= 0 && video_.Ring.Size() > VideoKeep) ||
                      (sound_.Fd >= 0 && sound_.Ring.Size() > SoundKeep);
    // While one stream is over its limit the other is still fed; when none
    // is, whatever the pipes take now is sent without waiting.
    pollfd fds[2];
    TPipe* pipes[2];
    int n = 0;
    for (TPipe* p : {&video_, &sound_}) {
      if (p->Fd < 0 || p->Ring.Size() == 0) continue;
      fds[n] = {p->Fd, POLLOUT, 0};
      pipes[n++] = p;
    }
    if (n == 0) break;
    const int ready = poll(fds, n, wait ? -1 : 0);
    if (ready < 0) {
      if (errno == EINTR && StopSignal() == 0) continue;
      broken_ = true;
      break;
    }
    if (ready == 0) break;
    for (int k = 0; k < n; ++k) {
      if (fds[k].revents == 0) continue;
      TPipe& p = *pipes[k];
      std::size_t length = 0;
      const std::uint8_t* from = p.Ring.Tail(length);
      const ssize_t w = write(p.Fd, from, length);
      if (w < 0 && (errno == EAGAIN || (errno == EINTR && StopSignal() == 0))) continue;
      if (w <= 0) {
        broken_ = true;  // ffmpeg has gone
        break;
      }
      p.Ring.Sent(static_cast<std::size_t>(w));
    }
  }
  return !broken_;
}

bool TVideoEncoder::WriteFrame(const std::uint32_t* Pixels, std::int64_t Tick) {
  if (child_ < 0 || broken_) return false;
  if (Tick % ticksPerFrame_ != 0) return true;
  // Room for one more frame first; frames fill the ring in whole slots, so
  // the head has a frame's room without a break.
  if (!Pump(video_.Ring.Room() >= frameBytes_ ? SIZE_MAX : kVideoBacklogFrames * frameBytes_,
            SIZE_MAX))
    return false;
  std::size_t room = 0;
  std::uint8_t* out = video_.Ring.Head(room);
  PackRgb24(Pixels, frameBytes_ / 3, out);
  video_.Ring.Filled(frameBytes_);
  ++frames_;
  return Pump(SIZE_MAX, SIZE_MAX);
}

bool TVideoEncoder::WriteSound(const std::int16_t* Samples, std::size_t Frames) {
  if (child_ < 0 || broken_) return false;
  std::size_t values = Frames * kMusicChannels;
  if (!Pump(SIZE_MAX, sound_.Ring.Room() >= values * 2 ? SIZE_MAX : kSoundBacklogBytes))
    return false;
  while (values > 0) {  // little-endian whatever the host, in up to two runs
    std::size_t room = 0;
    std::uint8_t* out = sound_.Ring.Head(room);
    const std::size_t n = std::min(values, room / 2);
    for (std::size_t k = 0; k < n; ++k) PutLe16(out + 2 * k, static_cast<std::uint16_t>(Samples[k]));
    sound_.Ring.Filled(2 * n);
    Samples += n;
    values -= n;
  }
  return Pump(SIZE_MAX, SIZE_MAX);
}

void TVideoEncoder::ClosePipes() {
  for (TPipe* p : {&video_, &sound_}) {
    if (p->Fd >= 0) close(p->Fd);
    p->Fd = -1;
    p->Ring.Clear();
  }
}

bool TVideoEncoder::Finish(std::string& Error) {
  if (child_ < 0) return true;
  const bool fed = Pump(0, 0, true);
  ClosePipes();  // end of both streams
  int status = 0;
  if (!Reap(child_, status)) {
    Error = "stopped while ffmpeg finished \"" + path_ + "\"";
    return false;  // Abandon ends it
  }
  child_ = -1;
  if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Error = "ffmpeg could not make \"" + path_ + "\" (" + Describe(status) + ")";
    return false;
  }
  return true;
}

void TVideoEncoder::Abandon() {
  ClosePipes();
  if (child_ > 0) {
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}
