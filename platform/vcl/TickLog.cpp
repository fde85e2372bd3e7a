#include "platform/vcl/TickLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/Notice.h"
#include "platform/os/ProcessTime.h"

namespace {
void SayCannotWrite(const std::string& Path, const std::string& Why) {
  SayNotice("cannot write the tick log \"" + Path + "\": " + Why);
}
void SayCannotWrite(const std::string& Path, int Error) { SayCannotWrite(Path, std::strerror(Error)); }

constexpr const char* kOnlyNew =
    "it exists already, and the log is written only to a new file, a FIFO or a device such "
    "as a terminal";

// The log is appended to a file made for it, or to a FIFO, a terminal or
// another device: never to a file that was there, which it would spoil (a
// mistyped ORB_TICK_LOG=end.bmp), nor through a link, which anyone could
// have left in a shared folder. A descriptor kept from the processes the
// show starts (on Windows written as bytes), or -1 with what to say.
#if defined(_WIN32)
int OpenLog(const char* Path, std::string& Why) {
  constexpr int kFlags = _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT;
  int fd = _open(Path, kFlags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EEXIST) {
    fd = _open(Path, kFlags);
    if (fd >= 0 && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK) {
      _close(fd);
      return Why = kOnlyNew, -1;
    }
  }
  if (fd < 0) Why = std::strerror(errno);
  return fd;
}

// Null, with the descriptor closed, if it cannot be had.
std::FILE* LogStream(int Fd) {
  std::FILE* file = _fdopen(Fd, "ab");
  const int why = errno;
  if (file == nullptr) _close(Fd);
  errno = why;
  return file;
}
#else
int OpenLog(const char* Path, std::string& Why) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = open(Path, kFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    fd = open(Path, kFlags);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISREG(st.st_mode))) {
      close(fd);
      return Why = kOnlyNew, -1;
    }
  }
  if (fd < 0) Why = errno == ELOOP ? "it is a symbolic link, which the log does not follow"
                                   : std::strerror(errno);
  return fd;
}

std::FILE* LogStream(int Fd) {
  std::FILE* file = fdopen(Fd, "a");
  const int why = errno;
  if (file == nullptr) close(Fd);
  errno = why;
  return file;
}
#endif
}  // namespace

TTickLog::TTickLog() {
  const char* path = std::getenv(kTickLogVariable);
  if (path == nullptr || *path == '\0') return;
  path_ = path;
  std::string why;
  const int fd = OpenLog(path, why);
  if (fd < 0) {
    SayCannotWrite(path_, why);
    return;
  }
  file_ = LogStream(fd);
  if (file_ == nullptr) {
    SayCannotWrite(path_, errno);
    return;
  }
  // A line a tick: the cost of a write each is small beside the tick, and a
  // process that ends abruptly leaves everything up to that moment.
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  std::fputs("# tick due_ns start_ns end_ns cpu_start_ns cpu_end_ns\n", file_);
  Check();
}

TTickLog::~TTickLog() {
  if (file_ == nullptr) return;
  std::fprintf(file_,
               "# polls %lld first_ns %lld last_ns %lld discarded %lld quit %lld "
               "close %lld\n",
               static_cast<long long>(polls_), static_cast<long long>(firstPoll_),
               static_cast<long long>(lastPoll_), static_cast<long long>(discarded_),
               static_cast<long long>(quits_), static_cast<long long>(closes_));
  Check();
  if (file_ != nullptr && std::fclose(file_) != 0) SayCannotWrite(path_, errno);
}

// Every line ends in a newline, so each write has reached the file, or
// failed, by the time it returns.
void TTickLog::Check() {
  if (file_ == nullptr || !std::ferror(file_)) return;
  SayCannotWrite(path_, errno);
  std::fclose(file_);
  file_ = nullptr;
}

void TTickLog::Tick(std::int64_t Due, std::int64_t Start, std::int64_t End,
                    std::int64_t CpuAtStart) {
  if (file_ == nullptr) return;
  ++ticks_;
  const std::int64_t cpuAtEnd = ProcessCpuNanos();
  std::fprintf(file_, "%lld %lld %lld %lld %lld %lld\n",
               static_cast<long long>(ticks_), static_cast<long long>(Due),
               static_cast<long long>(Start), static_cast<long long>(End),
               static_cast<long long>(CpuAtStart),
               static_cast<long long>(cpuAtEnd));
  Check();
}

void TTickLog::Poll(std::int64_t Now, TPolled Removed) {
  if (file_ == nullptr) return;
  if (polls_++ == 0) {
    firstPoll_ = Now;
    Mark("polls begin", Now);
  }
  lastPoll_ = Now;
  if (Removed == TPolled::Nothing) return;
  ++discarded_;
  if (Removed == TPolled::Quit) ++quits_;
  if (Removed == TPolled::Close) ++closes_;
}

void TTickLog::Mark(const char* What, std::int64_t Now) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "# %s %lld\n", What, static_cast<long long>(Now));
  Check();
}

void TTickLog::Note(const std::string& Text) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "# note %s\n", Text.c_str());
  Check();
}

void TTickLog::Flush() {
  if (file_ != nullptr) std::fflush(file_);
}
