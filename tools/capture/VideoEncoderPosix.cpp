#include "tools/capture/VideoEncoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tools/output/StopSignals.h"

extern char** environ;

// ffmpeg's process id and our ends of its pipes: non-blocking descriptors,
// polled.
struct TVideoEncoder::TProcess {
  pid_t Child = -1;
  int VideoFd = -1;
  int SoundFd = -1;
};

namespace {
// Our ends are moved above these, so that setting up the child's
// descriptors can never overwrite one that is still to be moved.
constexpr int kFirstHighFd = 10;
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

TVideoEncoder::TVideoEncoder() = default;
TVideoEncoder::~TVideoEncoder() { Abandon(); }

std::string TVideoEncoder::FileArgument(const TOutputFile& Out) {
  // ffmpeg opens the file in its own folder, by its plain name.
  return "file:" + Out.TempName();
}

bool TVideoEncoder::Launch(TOutputFile& Out, std::vector<std::string>& Args, std::string& Error) {
  process_ = std::make_unique<TProcess>();
  int videoRead = -1, soundRead = -1;
  if (!HighPipe(videoRead, process_->VideoFd) || !HighPipe(soundRead, process_->SoundFd)) {
    Error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    if (videoRead >= 0) close(videoRead);
    Abandon();
    return false;
  }
  const bool stream = Out.IsStream();
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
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
  const int rc = posix_spawnp(&process_->Child, argv[0], &actions, &attributes, argv.data(),
                              environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(videoRead);
  close(soundRead);
  if (rc != 0) {
    process_->Child = -1;
    Error = rc == ENOENT ? "cannot run ffmpeg: it is not installed (not found on PATH)"
                         : std::string("cannot run ffmpeg: ") + std::strerror(rc);
    Abandon();
    return false;
  }
  return true;
}

bool TVideoEncoder::Pump(std::size_t VideoKeep, std::size_t SoundKeep, bool Ending) {
  struct TStream {
    int& Fd;
    TPipeRing& Ring;
  };
  TStream video{process_->VideoFd, video_}, sound{process_->SoundFd, sound_};
  while (!broken_) {
    // At the end each stream is closed once sent, so ffmpeg sees the end of
    // the sound while it may still be taking pictures, and the other way.
    if (Ending)
      for (TStream* p : {&video, &sound})
        if (p->Fd >= 0 && p->Ring.Size() == 0) {
          close(p->Fd);
          p->Fd = -1;
        }
    const bool wait = (video.Fd >= 0 && video.Ring.Size() > VideoKeep) ||
                      (sound.Fd >= 0 && sound.Ring.Size() > SoundKeep);
    // While one stream is over its limit the other is still fed; when none
    // is, whatever the pipes take now is sent without waiting.
    pollfd fds[2];
    TStream* pipes[2];
    int n = 0;
    for (TStream* p : {&video, &sound}) {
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
      TStream& p = *pipes[k];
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

void TVideoEncoder::ClosePipes() {
  if (process_ != nullptr)
    for (int* fd : {&process_->VideoFd, &process_->SoundFd}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  video_.Clear();
  sound_.Clear();
}

bool TVideoEncoder::Finish(std::string& Error) {
  if (process_ == nullptr) return true;
  const bool fed = Pump(0, 0, true);
  ClosePipes();  // end of both streams
  int status = 0;
  if (!Reap(process_->Child, status)) {
    Error = "stopped while ffmpeg finished \"" + path_ + "\"";
    return false;  // Abandon ends it
  }
  process_.reset();
  if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Error = "ffmpeg could not make \"" + path_ + "\" (" + Describe(status) + ")";
    return false;
  }
  return true;
}

void TVideoEncoder::Abandon() {
  ClosePipes();
  if (process_ != nullptr && process_->Child > 0) {
    kill(process_->Child, SIGKILL);
    int status = 0;
    while (waitpid(process_->Child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  process_.reset();
}
