#include "tools/capture/VideoEncoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tools/output/StopSignals.h"

extern char** environ;

// ffmpeg's process id (and its process group's) and our ends of its pipes:
// non-blocking descriptors, polled. What ffmpeg says comes through a pipe
// of ours too, passed on to our standard error until we end ffmpeg.
struct TVideoEncoder::TProcess {
  pid_t Child = -1;
  int VideoFd = -1;
  int SoundFd = -1;
  int ErrorsFd = -1;
};

namespace {
// Our ends are moved above these, so that setting up the child's
// descriptors can never overwrite one that is still to be moved.
constexpr int kFirstHighFd = 10;
constexpr int kPipeBytes = 1 << 20;
// How long ffmpeg may take to end once asked, before it is made to.
constexpr int kEndGraceMilliseconds = 1000;
constexpr int kWaitStepMilliseconds = 10;

int HighFd(int Fd) { return Fd < 0 ? -1 : fcntl(Fd, F_DUPFD_CLOEXEC, kFirstHighFd); }

// Our end of a pipe ffmpeg writes, non-blocking.
bool ErrorsPipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = HighFd(fds[0]);
  writeEnd = HighFd(fds[1]);
  close(fds[0]);
  close(fds[1]);
  return readEnd >= 0 && writeEnd >= 0 && fcntl(readEnd, F_SETFL, O_NONBLOCK) == 0;
}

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

// Passes on what ffmpeg has said so far; false once it can say no more.
bool PassOnErrors(int Fd) {
  char text[4096];
  for (;;) {
    const ssize_t n = read(Fd, text, sizeof text);
    if (n > 0) {
      if (write(STDERR_FILENO, text, static_cast<std::size_t>(n)) < 0) {
      }
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// Waits for the child, passing on what it says; a stop signal ends the wait
// early (false).
bool Reap(pid_t Child, int& ErrorsFd, int& Status) {
  for (;;) {
    const pid_t done = waitpid(Child, &Status, WNOHANG);
    if (done == Child) return true;
    if (done < 0 && errno != EINTR) return false;
    if (StopSignal() != 0) return false;
    pollfd fds[2] = {{StopSignalFd(), POLLIN, 0}, {ErrorsFd, POLLIN, 0}};
    // Once ffmpeg has closed its side it is ending: looked at a while at a time.
    poll(fds, ErrorsFd >= 0 ? 2 : 1, ErrorsFd >= 0 ? -1 : kWaitStepMilliseconds);
    if (ErrorsFd >= 0 && fds[1].revents != 0 && !PassOnErrors(ErrorsFd)) {
      close(ErrorsFd);
      ErrorsFd = -1;
    }
  }
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}
}  // namespace

TVideoEncoder::TVideoEncoder() = default;
TVideoEncoder::~TVideoEncoder() { Abandon(); }

// ffmpeg is handed the very file we made, open, and opens it again through
// the kernel's link to its own descriptor: never by a name in a folder,
// where anyone who may write there could put another file in its place.
std::string TVideoEncoder::FileArgument(const TOutputFile&) {
  return "file:/proc/self/fd/" + std::to_string(kOutputFdInChild);
}

bool TVideoEncoder::Launch(TOutputFile& Out, std::vector<std::string>& Args, std::string& Error) {
  process_ = std::make_unique<TProcess>();
  int videoRead = -1, soundRead = -1, errorsWrite = -1;
  // The output too is moved up first: its number may be one of those the
  // child's descriptors are set to.
  const int output = HighFd(Out.Fd());
  auto closeOurs = [&] {
    for (int fd : {videoRead, soundRead, errorsWrite, output})
      if (fd >= 0) close(fd);
  };
  if (!HighPipe(videoRead, process_->VideoFd) || !HighPipe(soundRead, process_->SoundFd) ||
      !ErrorsPipe(process_->ErrorsFd, errorsWrite) || output < 0) {
    Error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    closeOurs();
    Abandon();
    return false;
  }
  const bool stream = Out.IsStream();
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stream)
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errorsWrite, 2);
  posix_spawn_file_actions_adddup2(&actions, videoRead, kVideoFdInChild);
  posix_spawn_file_actions_adddup2(&actions, soundRead, kSoundFdInChild);
  if (!stream) posix_spawn_file_actions_adddup2(&actions, output, kOutputFdInChild);
  // Nothing else of ours, or of whoever started us, stays open in ffmpeg.
  posix_spawn_file_actions_addclosefrom_np(&actions,
                                           (stream ? kSoundFdInChild : kOutputFdInChild) + 1);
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
  closeOurs();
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
    // What ffmpeg says is passed on as it comes, and a stop ends any wait.
    pollfd fds[4] = {{StopSignalFd(), POLLIN, 0}, {process_->ErrorsFd, POLLIN, 0}};
    TStream* pipes[4] = {};
    int n = 2;
    for (TStream* p : {&video, &sound}) {
      if (p->Fd < 0 || p->Ring.Size() == 0) continue;
      fds[n] = {p->Fd, POLLOUT, 0};
      pipes[n++] = p;
    }
    if (n == 2) break;
    const int ready = poll(fds, static_cast<nfds_t>(n), wait ? -1 : 0);
    if (ready < 0) {
      if (errno == EINTR && StopSignal() == 0) continue;
      broken_ = true;
      break;
    }
    if (StopSignal() != 0) {
      broken_ = true;
      break;
    }
    if (fds[1].revents != 0 && !PassOnErrors(process_->ErrorsFd)) {
      close(process_->ErrorsFd);
      process_->ErrorsFd = -1;
    }
    if (ready == 0) break;
    for (int k = 2; k < n; ++k) {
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
  if (!Reap(process_->Child, process_->ErrorsFd, status)) {
    Error = "stopped while ffmpeg finished \"" + path_ + "\"";
    return false;  // Abandon ends it
  }
  if (process_->ErrorsFd >= 0) close(process_->ErrorsFd);
  process_.reset();
  if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Error = "ffmpeg could not make \"" + path_ + "\" (" + Describe(status) + ")";
    return false;
  }
  CountBytes();
  return true;
}

std::int64_t TVideoEncoder::FileSize(int Fd) {
  struct stat st {};
  return Fd >= 0 && fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

void TVideoEncoder::Abandon() {
  ClosePipes();
  if (process_ == nullptr) return;
  // What it says now is of its end, which we made: not passed on.
  if (process_->ErrorsFd >= 0) close(process_->ErrorsFd);
  process_->ErrorsFd = -1;
  const pid_t child = process_->Child;
  if (child > 0) {
    // Asked first, the group of it: a stopped ffmpeg is woken to hear it.
    kill(-child, SIGTERM);
    kill(-child, SIGCONT);
    int status = 0;
    bool gone = false;
    for (int waited = 0; waited < kEndGraceMilliseconds && !gone;
         waited += kWaitStepMilliseconds) {
      const pid_t done = waitpid(child, &status, WNOHANG);
      gone = done == child || (done < 0 && errno != EINTR);
      if (!gone) poll(nullptr, 0, kWaitStepMilliseconds);
    }
    if (!gone) {
      kill(-child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  process_.reset();
}
