// An opt-in record of the message loop's timing and of how it ends, for
// measuring the tick period and the CPU time the show takes, and for the
// tests that end the show at chosen moments: only when ORB_TICK_LOG names a
// file is anything written. One line per tick: its number, when it fell due,
// when it started and ended (nanoseconds since the loop began) and the
// process's CPU time at its start and end. Lines starting with "#" mark
// moments: the first message poll (the closing drain), the end of the loop,
// the window hidden and destroyed, notes the program hands over; at the end
// one line on the message polls made and what they threw away. Each line is
// written out as it is made, so a watcher sees it at once. The log goes
// only to a new file, or to a FIFO, a terminal or another device, and not
// through a symbolic link. A file that exists already, or that cannot be
// opened or written, is said once, in one line, and the show goes on
// without its log.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr const char* kTickLogVariable = "ORB_TICK_LOG";

// What one message poll removed.
enum class TPolled { Nothing, Quit, Close, Other };

class TTickLog {
 public:
  TTickLog();  // opens the file ORB_TICK_LOG names, if it is set
  ~TTickLog();
  TTickLog(const TTickLog&) = delete;
  TTickLog& operator=(const TTickLog&) = delete;

  bool On() const { return file_ != nullptr; }
  void Tick(std::int64_t Due, std::int64_t Start, std::int64_t End,
            std::int64_t CpuAtStart);
  void Poll(std::int64_t Now, TPolled Removed);
  // "# <What> <Now>"
  void Mark(const char* What, std::int64_t Now);
  // "# note <Text>"
  void Note(const std::string& Text);
  // Before anything that may fork: a child must find nothing buffered to
  // write a second time.
  void Flush();

 private:
  // After each write: on the first failure says so and closes the log.
  void Check();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::int64_t ticks_ = 0;
  std::int64_t polls_ = 0, firstPoll_ = 0, lastPoll_ = 0;
  std::int64_t discarded_ = 0, quits_ = 0, closes_ = 0;
};
