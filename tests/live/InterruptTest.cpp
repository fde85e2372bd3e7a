// The show asked to end, or losing its display or its window, at chosen
// moments of its life: as it is launched, while it opens, mid-show, during
// the closing picture's drain and while an error report is up. Each request
// (SIGINT, SIGTERM, SIGHUP, a close request, the window destroyed by another
// client) ends it through the orderly exit (loop ended, window hidden, music
// stopped, window destroyed, exit code 0) and nothing is said; the drain
// throws the requests away and the show ends on its own schedule; a lost
// display ends it at once with one clear line and a failing exit code. A
// request made while the error report is up takes the box down and ends the
// show within moments, with no other tick run; a show killed or crashed
// while the report is up takes the report's processes with it.
// The cases of one moment run side by side, each on its own X server, and
// are followed through the show's opt-in tick log.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "tests/live/XServer.h"
#include "tests/OwnPrograms.h"
#include "tests/music/ShowMusicCalls.h"
#include "shell/Unit1.h"
#include "show/StageScript.h"

namespace {
using TClock = std::chrono::steady_clock;

constexpr std::int64_t kShowTicks = kClosingTick;
// A random tick within this range for the mid-show requests.
constexpr std::int64_t kMidShowFirstTick = 20;
constexpr std::int64_t kMidShowLastTick = 300;
// Generous: the sanitizer build is several times slower, and the cases of a
// moment share the machine.
constexpr double kRunSeconds = 240;
constexpr double kDisplayLostSeconds = 15;
// From a request made while the error report is up to the show's end.
constexpr double kBoxRequestSeconds = 2;
constexpr auto kStep = std::chrono::milliseconds(5);
constexpr const char* kSeedVariable = "ORB_INTERRUPT_SEED";

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

void WriteEndPicture(const std::string& Path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 24, SDL_PIXELFORMAT_BGR24);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 40, 90));
  ASSERT_EQ(SDL_SaveBMP(s, Path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

// What the tick log tells of a run's end.
struct TExitLog {
  std::int64_t Ticks = 0;
  std::vector<std::string> Marks;  // "loop ended", "window hidden", ...
  std::vector<std::string> Notes;  // the music calls
  bool Closed = false;             // the last line, written as the backend goes
  std::int64_t Polls = 0, Quits = 0, Closes = 0;
};

// The value after Key on a line of "key value" pairs.
std::int64_t Field(const std::string& Line, const std::string& Key) {
  std::istringstream in(Line);
  std::string word;
  while (in >> word)
    if (word == Key && in >> word) return std::stoll(word);
  return -1;
}

TExitLog ReadExitLog(const std::string& Path) {
  TExitLog log;
  std::istringstream in(ReadFile(Path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != '#') {
      ++log.Ticks;
    } else if (line.rfind("# note ", 0) == 0) {
      log.Notes.push_back(line.substr(7));
    } else if (line.rfind("# polls ", 0) == 0 && line.find(" first_ns ") != std::string::npos) {
      log.Closed = true;
      log.Polls = Field(line, "polls");
      log.Quits = Field(line, "quit");
      log.Closes = Field(line, "close");
    } else if (line.rfind("# tick ", 0) != 0) {
      // "# <what> <ns>"
      const std::size_t last = line.rfind(' ');
      log.Marks.push_back(line.substr(2, last - 2));
    }
  }
  return log;
}

// Follows the tick log as the show writes it, reading only what is new.
class TLogWatch {
 public:
  explicit TLogWatch(std::string Path) : path_(std::move(Path)) {}

  bool Exists() { return Open(); }
  std::int64_t Ticks() { return Update(), ticks_; }
  bool PollsBegun() { return Update(), pollsBegun_; }

 private:
  bool Open() {
    if (!in_.is_open()) in_.open(path_);
    return in_.is_open();
  }
  void Update() {
    if (!Open()) return;
    std::string line;
    while (std::getline(in_, line)) {
      if (in_.eof()) {  // a line still being written: take it up next time
        partial_ += line;
        break;
      }
      line = std::exchange(partial_, {}) + line;
      if (!line.empty() && line[0] != '#') ++ticks_;
      if (line.rfind("# polls begin ", 0) == 0) pollsBegun_ = true;
    }
    in_.clear();
  }

  const std::string path_;
  std::ifstream in_;
  std::string partial_;
  std::int64_t ticks_ = 0;
  bool pollsBegun_ = false;
};

enum class TRequest {
  Interrupt, Terminate, HangUp, Close, DestroyWindow, KillDisplay,
  Kill, Crash,  // the show's own end: SIGKILL, SIGSEGV
};
enum class TMoment {
  Launch,   // sent as the process is made, held until the show lets it in
  Opening,  // the window layer is open (signals) or the window exists (close)
  MidShow,  // a random tick
  Drain,    // the closing picture's polls have begun
  ErrorBox,  // the report of an unreadable closing picture is up
};

const char* Name(TRequest r) {
  switch (r) {
    case TRequest::Interrupt: return "SIGINT";
    case TRequest::Terminate: return "SIGTERM";
    case TRequest::HangUp: return "SIGHUP";
    case TRequest::Close: return "close request";
    case TRequest::DestroyWindow: return "window destroyed by another client";
    case TRequest::KillDisplay: return "X server killed";
    case TRequest::Kill: return "SIGKILL";
    case TRequest::Crash: return "SIGSEGV";
  }
  return "";
}

const char* Name(TMoment m) {
  switch (m) {
    case TMoment::Launch: return "at launch";
    case TMoment::Opening: return "while opening";
    case TMoment::MidShow: return "mid-show";
    case TMoment::Drain: return "during the drain";
    case TMoment::ErrorBox: return "while the error box is up";
  }
  return "";
}

struct TCase {
  TRequest Request;
  TMoment Moment;
};

// One show on its own server, from a directory with the built music module
// and a closing picture. Step sends the request once its moment has come; a
// signal is sent again at every step after that, as an impatient user would,
// until the show is gone. Nobody dismisses an error report.
class TRun {
 public:
  TRun(const TCase& Case, std::int64_t AtTick) : case_(Case), atTick_(AtTick) {}
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;
  ~TRun() {
    if (ender_.joinable()) {
      show_.Signal(SIGKILL);
      ender_.join();
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string Title() const {
    std::string t = std::string(Name(case_.Request)) + " " + Name(case_.Moment);
    if (case_.Moment == TMoment::MidShow) t += " (tick " + std::to_string(atTick_) + ")";
    return t;
  }

  bool Start(std::string& Error) {
    dir_ = MakeTempDir();
    if (dir_.empty()) return Error = "no temporary directory", false;
    std::filesystem::copy_file(ORB_TUNE_FILE, dir_ + "/orbtune.xm");
    if (case_.Moment != TMoment::ErrorBox) WriteEndPicture(dir_ + "/" + kEndPictureFile);
    if (!x_.Start(1024, 768, Error)) return false;
    watch_.emplace(LogPath());
    std::vector<int> blocked;
    if (case_.Moment == TMoment::Launch) blocked.push_back(SignalOf(case_.Request));
    const std::string exe = CopyProgram(ORB_EXE, dir_);
    if (exe.empty()) return Error = "cannot copy the show", false;
    if (!show_.Spawn(OwnProgram({exe}), dir_,
                     {"DISPLAY=" + x_.Name(), "ORB_TICK_LOG=" + LogPath(),
                      "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                      "ORB_DATA_DIR"},
                     ErrPath(), blocked))
      return Error = "cannot start the show", false;
    started_ = TClock::now();
    WatchTheEnd();
    Step();  // at launch: now, before the next case is set up
    return true;
  }

  void Step() {
    if (!running_) return;
    if (!show_.Running()) {
      running_ = false;
      ender_.join();
      endedAfter_ = std::chrono::duration<double>(TClock::time_point(TClock::duration(endedAt_)) -
                                                  sentAt_).count();
      return;
    }
    if (!sent_ && MomentHasCome()) {
      sent_ = true;
      sentAt_ = TClock::now();
      if (case_.Request == TRequest::Close) SendCloseRequest(x_.Connection(), *window_);
      if (case_.Request == TRequest::DestroyWindow) {
        XDestroyWindow(x_.Connection(), *window_);
        XFlush(x_.Connection());
      }
      if (case_.Request == TRequest::KillDisplay) x_.Kill();
      if (FatalSignalOf(case_.Request) != 0) show_.Signal(FatalSignalOf(case_.Request));
    }
    if (sent_ && SignalOf(case_.Request) != 0) show_.Signal(SignalOf(case_.Request));
    const double limit =
        case_.Request == TRequest::KillDisplay && sent_ ? kDisplayLostSeconds : kRunSeconds;
    if (SecondsSince(sent_ ? sentAt_ : started_) > limit) {
      hung_ = true;
      show_.Signal(SIGKILL);
    }
  }

  bool Running() const { return running_; }

  void Check() const {
    SCOPED_TRACE(Title());
    const std::string said = ReadFile(ErrPath());
    ASSERT_FALSE(hung_) << "still running " << (sent_ ? "after the request" : "with no request sent")
                        << "; the show said:\n" << said;
    ASSERT_TRUE(sent_) << "the show ended before the moment came; it said:\n" << said;
    const int status = show_.WaitStatus();
    if (FatalSignalOf(case_.Request) != 0) {
      // A sanitizer takes SIGSEGV and aborts: a death by a signal all the same.
      ASSERT_TRUE(WIFSIGNALED(status)) << said;
      EXPECT_FALSE(BoxOutlivesTheShow()) << "the box stayed up after the show";
      EXPECT_FALSE(ReportOutlivesTheShow()) << "the report's processes outlived the show";
      return;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status)
                                   << "; the show said:\n" << said;
    const int code = WEXITSTATUS(status);
    if (case_.Request == TRequest::KillDisplay) {
      // Said once, last; an error report that could not be shown may come
      // before it as a line of its own.
      constexpr std::string_view kSaid = "orb: the display went away";
      EXPECT_NE(code, 0);
      const std::size_t at = said.find(kSaid);
      EXPECT_TRUE(at == 0 || (at != std::string::npos && said[at - 1] == '\n')) << said;
      EXPECT_EQ(said.find(kSaid, at + 1), std::string::npos) << said;
      EXPECT_EQ(said.find('\n', at), said.size() - 1) << said;
      return;
    }
    EXPECT_EQ(code, 0) << said;
    // The report of the closing picture is said on standard error as it
    // comes up; nothing else is.
    if (case_.Moment == TMoment::ErrorBox) {
      EXPECT_EQ(said.rfind(std::string("orb: Cannot open file \"") + kEndPictureFile + "\": ", 0), 0u)
          << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    } else {
      EXPECT_EQ(said, "") << "the show said something";
    }
    const TExitLog log = ReadExitLog(LogPath());
    EXPECT_TRUE(log.Closed) << "the window layer did not shut down";
    EXPECT_EQ(log.Notes, kShowMusicCalls) << "the music did not stop in order";
    std::vector<std::string> marks = {"loop ended", "window hidden", "window destroyed"};
    if (case_.Moment == TMoment::Drain) marks.insert(marks.begin(), "polls begin");
    EXPECT_EQ(log.Marks, marks);
    switch (case_.Moment) {
      case TMoment::Launch:
        EXPECT_EQ(log.Ticks, 0) << "a tick ran after a request made before the first";
        EXPECT_EQ(log.Polls, 0);
        break;
      case TMoment::Opening:
      case TMoment::MidShow:
        EXPECT_GE(log.Ticks, case_.Moment == TMoment::MidShow ? atTick_ : 0);
        EXPECT_LT(log.Ticks, kShowTicks) << "the request was not heard";
        EXPECT_EQ(log.Polls, 0) << "the drain ran";
        break;
      case TMoment::Drain:
        EXPECT_EQ(log.Ticks, kShowTicks);
        if (SignalOf(case_.Request) != 0) {
          // A stop signal ends the closing picture early, in order.
          EXPECT_LT(log.Polls, kClosingDrainPolls) << "the signal was thrown away";
          EXPECT_GE(log.Quits, 1);
          EXPECT_LT(endedAfter_, kBoxRequestSeconds) << "the drain held the show up";
        } else {
          // Window messages are thrown away and the picture stays its time.
          EXPECT_EQ(log.Polls, kClosingDrainPolls);
        }
        if (case_.Request == TRequest::Close) {
          EXPECT_GE(log.Closes, 1) << "the close request was not among the messages thrown away";
        }
        break;
      case TMoment::ErrorBox:
        EXPECT_EQ(log.Ticks, kShowTicks) << "a tick ran after the box, before the request";
        EXPECT_EQ(log.Polls, 0);
        EXPECT_LT(endedAfter_, kBoxRequestSeconds) << "the box held the show up";
        EXPECT_FALSE(BoxOutlivesTheShow()) << "the box stayed up after the show";
        break;
    }
  }

 private:
  static int SignalOf(TRequest r) {
    switch (r) {
      case TRequest::Interrupt: return SIGINT;
      case TRequest::Terminate: return SIGTERM;
      case TRequest::HangUp: return SIGHUP;
      default: return 0;
    }
  }
  static int FatalSignalOf(TRequest r) {
    return r == TRequest::Kill ? SIGKILL : r == TRequest::Crash ? SIGSEGV : 0;
  }
  static bool NeedsTheWindow(TRequest r) {
    return r == TRequest::Close || r == TRequest::DestroyWindow;
  }

  // The box goes with the process that draws it; the server may take a
  // moment to see that process gone.
  bool BoxOutlivesTheShow() const {
    const auto start = TClock::now();
    while (FindNamedWindow(x_.Connection(), "orb"))
      if (SecondsSince(start) > kBoxRequestSeconds) return true;
    return false;
  }
  // The report's processes work where the show did.
  bool ReportOutlivesTheShow() const {
    const auto start = TClock::now();
    for (;;) {
      bool any = false;
      for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::error_code ec;
        any |= std::filesystem::read_symlink(e.path() / "cwd", ec) == std::filesystem::path(dir_);
      }
      if (!any) return false;
      if (SecondsSince(start) > kBoxRequestSeconds) return true;
      std::this_thread::sleep_for(kStep);
    }
  }
  // Notes the moment the show's process ends, as it ends: the steps, which
  // look at every run in turn, may see it only a good while later on a
  // loaded machine. It waits without reaping, which stays with show_.
  void WatchTheEnd() {
    ender_ = std::thread([this, pid = show_.Pid()] {
      siginfo_t info{};
      while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
      }
      endedAt_ = TClock::now().time_since_epoch().count();
    });
  }
  std::string LogPath() const { return dir_ + "/ticks.log"; }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }

  bool MomentHasCome() {
    switch (case_.Moment) {
      case TMoment::Launch:
        return true;
      case TMoment::Opening:
        if (!NeedsTheWindow(case_.Request)) return watch_->Exists();
        window_ = FindNamedWindow(x_.Connection(), "Form1");
        return window_.has_value();
      case TMoment::MidShow:
        if (watch_->Ticks() < atTick_) return false;
        break;
      case TMoment::Drain:
        if (!watch_->PollsBegun()) return false;
        break;
      case TMoment::ErrorBox:
        box_ = FindMappedWindow(x_.Connection(), "orb", 0);
        if (!box_) return false;
        break;
    }
    if (NeedsTheWindow(case_.Request)) {
      window_ = FindNamedWindow(x_.Connection(), "Form1");
      return window_.has_value();
    }
    return true;
  }

  const TCase case_;
  const std::int64_t atTick_;
  std::string dir_;
  TXServer x_;
  TChild show_;
  std::optional<TLogWatch> watch_;
  TClock::time_point started_, sentAt_;
  std::optional<Window> window_, box_;
  bool running_ = true, sent_ = false, hung_ = false;
  std::thread ender_;
  std::atomic<TClock::rep> endedAt_{0};
  double endedAfter_ = 0;  // seconds from the request to the show's end
};

class TInterruptedShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the live window is not tested";
    const char* fixed = std::getenv(kSeedVariable);
    seed_ = fixed != nullptr && *fixed != '\0' ? std::strtoul(fixed, nullptr, 10)
                                               : std::random_device{}();
  }

  // Runs the cases side by side and checks each once its show is gone.
  void RunAll(const std::vector<TCase>& Cases) {
    SCOPED_TRACE("seed " + std::to_string(seed_) + " (set " + kSeedVariable + " to repeat)");
    std::mt19937 random(seed_);
    std::uniform_int_distribution<std::int64_t> tick(kMidShowFirstTick, kMidShowLastTick);
    std::vector<std::unique_ptr<TRun>> runs;
    for (const TCase& c : Cases) {
      runs.push_back(std::make_unique<TRun>(c, tick(random)));
      std::string error;
      ASSERT_TRUE(runs.back()->Start(error)) << runs.back()->Title() << ": " << error;
    }
    for (bool any = true; any;) {
      any = false;
      for (auto& run : runs) {
        run->Step();
        any |= run->Running();
      }
      std::this_thread::sleep_for(kStep);
    }
    for (const auto& run : runs) run->Check();
  }

  unsigned long seed_ = 0;
};

TEST_F(TInterruptedShow, EndsInOrderWhenAskedAsItStarts) {
  RunAll({
      {TRequest::Interrupt, TMoment::Launch},
      {TRequest::Terminate, TMoment::Launch},
      {TRequest::HangUp, TMoment::Launch},
      {TRequest::Interrupt, TMoment::Opening},
      {TRequest::Terminate, TMoment::Opening},
      {TRequest::HangUp, TMoment::Opening},
      {TRequest::Close, TMoment::Opening},
  });
}

TEST_F(TInterruptedShow, EndsInOrderWhenAskedMidShowAndFailsWhenTheDisplayGoes) {
  RunAll({
      {TRequest::Interrupt, TMoment::MidShow},
      {TRequest::Terminate, TMoment::MidShow},
      {TRequest::HangUp, TMoment::MidShow},
      {TRequest::Close, TMoment::MidShow},
      {TRequest::DestroyWindow, TMoment::MidShow},
      {TRequest::KillDisplay, TMoment::MidShow},
  });
}

TEST_F(TInterruptedShow, DuringTheDrainASignalEndsTheShowAndWindowMessagesAreThrownAway) {
  RunAll({
      {TRequest::Interrupt, TMoment::Drain},
      {TRequest::Terminate, TMoment::Drain},
      {TRequest::HangUp, TMoment::Drain},
      {TRequest::Close, TMoment::Drain},
      {TRequest::DestroyWindow, TMoment::Drain},
      {TRequest::KillDisplay, TMoment::Drain},
  });
}

TEST_F(TInterruptedShow, TheErrorBoxGoesWithAShowThatDies) {
  RunAll({{TRequest::Kill, TMoment::ErrorBox}, {TRequest::Crash, TMoment::ErrorBox}});
}

TEST_F(TInterruptedShow, RequestsTakeTheErrorBoxDownAndEndTheShowAtOnce) {
  RunAll({
      {TRequest::Interrupt, TMoment::ErrorBox},
      {TRequest::Terminate, TMoment::ErrorBox},
      {TRequest::HangUp, TMoment::ErrorBox},
      {TRequest::Close, TMoment::ErrorBox},
      {TRequest::DestroyWindow, TMoment::ErrorBox},
      {TRequest::KillDisplay, TMoment::ErrorBox},
  });
}
}  // namespace
