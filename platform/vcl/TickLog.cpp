#include "platform/vcl/TickLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/Notice.h"
#include "platform/os/ProcessTime.h"

namespace {
// Kept from the processes the show starts; on Windows written as bytes, with
// no CR before each newline.
#if defined(_WIN32)
constexpr const char* kLogMode = "wbN";
#else
constexpr const char* kLogMode = "we";
#endif

void SayCannotWrite(const std::string& Path, int Error) {
  SayNotice("cannot write the tick log \"" + Path + "\": " + std::strerror(Error));
}
}  // namespace

TTickLog::TTickLog() {
  const char* path = std::getenv(kTickLogVariable);
  if (path == nullptr || *path == '\0') return;
  path_ = path;
  file_ = std::fopen(path, kLogMode);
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
