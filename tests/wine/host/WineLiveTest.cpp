// The Windows build's show as a Windows desktop shows it, here wine's on a
// private Xvfb, scaled to 150% (the prefix's 144 dots an inch,
// scripts/build-windows.sh): a GUI program whose window is the show's own
// (borderless, 640x480 of the display's pixels, centred), whose pictures are
// the frames its capture tool records under wine too, whose ticks are never
// early, whose closing picture stands its 4 s, which ends in order by itself
// or when its window is closed, and which magnified stays a whole number of
// the display's pixels for each of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/live/XServer.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 480;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;
constexpr std::uint8_t kBackground = 240;  // the form's colour, grey 240
constexpr std::int64_t kShowTicks = 1023;
constexpr double kClosingSeconds = 4;
// Wine's first start of a program in a prefix takes a while.
constexpr double kStartSeconds = 60;
constexpr double kWholeShowSeconds = 120;

using TFrame = std::vector<std::uint8_t>;

std::string Need(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

std::size_t Digest(const TFrame& f) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
}

// Every frame orb-capture.exe records under wine from the data in Dir; the
// last is the closing picture.
bool CapturedFrames(const std::string& Dir, std::set<std::size_t>& Frames, std::int64_t& Count,
                    std::size_t& Last) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string wine = Need("ORB_WINE"), prefix = Need("ORB_WINE_PREFIX"),
                    capture = Need("ORB_CAPTURE_EXE");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(Dir.c_str()) != 0) _exit(126);
    execl(wine.c_str(), wine.c_str(), prefix.c_str(), capture.c_str(), "--raw", "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  TFrame frame(kFrameBytes);
  std::size_t have = 0;
  Count = 0;
  for (ssize_t n; (n = read(fds[0], frame.data() + have, frame.size() - have)) > 0;) {
    have += static_cast<std::size_t>(n);
    if (have < frame.size()) continue;
    Last = Digest(frame);
    Frames.insert(Last);
    ++Count;
    have = 0;
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return have == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The PE header's subsystem field: 2 a GUI program, 3 a console one.
int Subsystem(const std::string& Exe) {
  const std::string bytes = ReadFile(Exe);
  if (bytes.size() < 0x40) return -1;
  std::uint32_t header = 0;
  std::memcpy(&header, bytes.data() + 0x3C, 4);
  // "PE\0\0", the 20-byte file header, then the optional header, whose
  // subsystem is 68 bytes in.
  const std::size_t at = std::size_t{header} + 4 + 20 + 68;
  if (bytes.size() < at + 2 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0) return -1;
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

class WineLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    for (const char* file : {"orbtune.xm", kEndPictureFile})
      fs::copy_file(fs::path(Need("ORB_DATA")) / file, fs::path(dir_) / file);
    // The prefix's server outlives the last test's programs by a few seconds,
    // and with it wine's desktop, which keeps the size of that test's screen:
    // each test starts once it has gone.
    TChild server;
    ASSERT_TRUE(server.Spawn({Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), "--wait-server"}, dir_,
                             {}, dir_ + "/wineserver.txt"));
    ASSERT_EQ(server.Wait(60), 0) << "the prefix's wine server did not end";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The show on a new server of the given size, from a folder holding its
  // data, with the options given.
  void Start(TXServer& X, int Width = 1024, int Height = 768,
             const std::vector<std::string>& Options = {},
             const std::vector<std::string>& Env = {}) {
    std::string error;
    ASSERT_TRUE(X.Start(Width, Height, error)) << error;
    std::vector<std::string> argv{Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), Need("ORB_EXE")};
    argv.insert(argv.end(), Options.begin(), Options.end());
    std::vector<std::string> env{"DISPLAY=" + X.Name(), "ORB_TICK_LOG=" + LogPath(),
                                 // wine's sound output, played into nothing
                                 "ALSA_CONFIG_PATH=" + Need("ORB_NULL_SOUND"), "WAYLAND_DISPLAY"};
    env.insert(env.end(), Env.begin(), Env.end());
    ASSERT_TRUE(show_.Spawn(argv, dir_, env, ErrPath()));
    window_ = FindMappedWindow(X.Connection(), "Form1", kStartSeconds);
    ASSERT_TRUE(window_.has_value()) << "no window \"Form1\" came up; the show said:\n"
                                     << ReadFile(ErrPath());
  }
  std::string LogPath() const { return dir_ + "/ticks.log"; }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }

  std::string dir_;
  TChild show_;
  std::optional<Window> window_;
};

TEST(WinePrograms, TheShowIsAGuiProgramAndTheCaptureAConsoleOne) {
  EXPECT_EQ(Subsystem(Need("ORB_EXE")), 2) << "a console window would open beside the show";
  EXPECT_EQ(Subsystem(Need("ORB_CAPTURE_EXE")), 3);
}

TEST_F(WineLive, ItsWindowIsBorderlessCentredShowsTheFramesAndEndsInOrder) {
  TXServer x;
  Start(x);
  if (HasFatalFailure()) return;
  const TWindowFacts f = ReadWindowFacts(x.Connection(), *window_);
  EXPECT_EQ(f.Left, (1024 - kWidth) / 2);
  EXPECT_EQ(f.Top, (768 - kHeight) / 2);
  EXPECT_EQ(f.Width, kWidth);
  EXPECT_EQ(f.Height, kHeight);
  EXPECT_EQ(f.Border, 0);
  ASSERT_TRUE(f.MotifDecorations.has_value()) << "no decoration hint";
  EXPECT_EQ(*f.MotifDecorations, 0u) << "a frame is drawn around the show";

  // By digest. Until its first picture reaches the display, the window is
  // black: SDL paints it so when Windows first asks it to erase itself,
  // and wine shows it so until it first puts the window's pixels there.
  std::map<std::size_t, TFrame> seen;
  bool shown = false;
  while (show_.Running()) {
    TFrame shot = GrabWindow(x.Connection(), *window_);
    shown = shown || (shot.size() == kFrameBytes &&
                      std::count(shot.begin(), shot.end(), 0) != static_cast<long>(shot.size()));
    if (shown && shot.size() == kFrameBytes) seen.emplace(Digest(shot), std::move(shot));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(show_.Wait(0), 0) << ReadFile(ErrPath());
  EXPECT_EQ(ReadFile(ErrPath()), "") << "the show said something";
  ASSERT_GE(seen.size(), 10u) << "too few pictures seen to judge";

  std::set<std::size_t> frames;
  std::int64_t count = 0;
  std::size_t closing = 0;
  ASSERT_TRUE(CapturedFrames(dir_, frames, count, closing));
  ASSERT_EQ(count, kShowTicks);
  EXPECT_TRUE(seen.count(closing)) << "the closing picture was never seen";
  frames.insert(Digest(TFrame(kFrameBytes, kBackground)));  // before the first tick
  for (const auto& [digest, shot] : seen)
    EXPECT_TRUE(frames.count(digest)) << "a picture in the window that the capture never made";

  const TTickLog log = ReadTickLog(LogPath());
  ASSERT_EQ(log.Ticks.size(), std::size_t{kShowTicks});
  std::int64_t early = 0;
  for (const TTick& t : log.Ticks)
    if (t.Start < t.Due && early == 0) early = t.Number;
  EXPECT_EQ(early, 0) << "a tick started before it was due";
  EXPECT_TRUE(log.Closed);
  EXPECT_EQ(log.Polls, kClosingDrainPolls);
  // The closing picture stands as long as everywhere else, however dear a
  // message poll is here.
  const double held = static_cast<double>(log.LastPoll - log.FirstPoll) / 1e9;
  EXPECT_GE(held, kClosingSeconds - 0.02);
  EXPECT_LE(held, 2 * kClosingSeconds);
}

// SDL, told to measure in points scaled by the desktop's 150%, would make
// the window half as large again and draw the 640x480 picture in its
// corner, or at --fullscreen pick a scale of 1; the show holds SDL to the
// display's pixels.
TEST_F(WineLive, MagnifiedOnADesktopAt150PercentEachPixelIsAWholeBlock) {
  struct TCase {
    std::vector<std::string> Options;
    int Left, Top, Width, Height;  // the window on a 1600x1200 screen
    int AreaLeft, AreaTop;         // the picture in it, at scale 2
  };
  const std::vector<TCase> cases = {
      {{"--scale", "2"}, 160, 120, 1280, 960, 0, 0},
      {{"--fullscreen"}, 0, 0, 1600, 1200, 160, 120},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options[0]);
    TXServer x;
    Start(x, 1600, 1200, c.Options, {"SDL_WINDOWS_DPI_SCALING=1"});
    if (HasFatalFailure()) return;
    const TWindowFacts f = ReadWindowFacts(x.Connection(), *window_);
    EXPECT_EQ(f.Left, c.Left);
    EXPECT_EQ(f.Top, c.Top);
    EXPECT_EQ(f.Width, c.Width);
    EXPECT_EQ(f.Height, c.Height);
    // A painted picture, once the first has reached the display.
    const bool painted = HoldsWhileRunning(show_, kStartSeconds, [&] {
      const TFrame frame = UnblockPicture(GrabWindow(x.Connection(), *window_), c.Width, c.Height,
                                          2, c.AreaLeft, c.AreaTop);
      return !frame.empty() && std::count(frame.begin(), frame.end(), 0) != static_cast<long>(frame.size());
    });
    EXPECT_TRUE(painted) << "no picture of 2x2 blocks came up; the show said:\n" << ReadFile(ErrPath());
    SendCloseRequest(x.Connection(), *window_);
    EXPECT_EQ(show_.Wait(kWholeShowSeconds), 0) << ReadFile(ErrPath());
  }
}

TEST_F(WineLive, ClosingItsWindowEndsTheShowInOrder) {
  TXServer x;
  Start(x);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(HoldsWhileRunning(show_, kStartSeconds,
                                [&] { return !ReadTickLog(LogPath()).Ticks.empty(); }))
      << ReadFile(ErrPath());
  SendCloseRequest(x.Connection(), *window_);
  EXPECT_EQ(show_.Wait(kWholeShowSeconds), 0) << ReadFile(ErrPath());
  const TTickLog log = ReadTickLog(LogPath());
  EXPECT_TRUE(log.Closed);
  EXPECT_GT(log.Ticks.size(), 0u);
  EXPECT_LT(log.Ticks.size(), std::size_t{kShowTicks}) << "the close request was not heard";
  EXPECT_EQ(log.Polls, 0);
}

// --window-id with a window's handle: the show draws in another program's
// window (800x600) at the largest whole scale that fits, 1, centred, as a
// screen saver's hack: through its closing picture and on into the show
// again, silent, until the window goes.
TEST_F(WineLive, ItDrawsInAnotherProgramsWindowNamedByItsHandle) {
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(1024, 768, error)) << error;
  const std::vector<std::string> env = {"DISPLAY=" + x.Name(), "WAYLAND_DISPLAY",
                                        "ALSA_CONFIG_PATH=" + Need("ORB_NULL_SOUND")};
  const std::string said = dir_ + "/handle.txt";
  TChild host;
  ASSERT_TRUE(host.Spawn({Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), Need("ORB_HOST_WINDOW_EXE"),
                          "300"},
                         dir_, env, said));
  const std::optional<Window> lent = FindMappedWindow(x.Connection(), "orb host", kStartSeconds);
  ASSERT_TRUE(lent.has_value()) << ReadFile(said);
  // The handle follows the window's creation, which maps it.
  std::string handle;
  HoldsWhileRunning(host, kStartSeconds, [&] {
    std::istringstream lines(ReadFile(said));
    for (std::string line; handle.empty() && std::getline(lines, line);)
      if (line.rfind("0x", 0) == 0) handle = line.substr(0, line.find_first_of("\r "));
    return !handle.empty();
  });
  ASSERT_FALSE(handle.empty()) << ReadFile(said);

  std::set<std::size_t> frames;
  std::int64_t count = 0;
  std::size_t closing = 0;
  ASSERT_TRUE(CapturedFrames(dir_, frames, count, closing));
  ASSERT_TRUE(show_.Spawn({Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), Need("ORB_EXE"),
                           "--window-id", handle},
                          dir_, env, ErrPath()));
  constexpr int kHostWidth = 800, kHostHeight = 600;
  constexpr int kLeft = (kHostWidth - kWidth) / 2, kTop = (kHostHeight - kHeight) / 2;
  // The show's frames, then its closing picture, then its frames again.
  std::size_t before = 0, after = 0;
  bool closed = false;
  const auto start = std::chrono::steady_clock::now();
  while (after < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
    ASSERT_TRUE(show_.Running()) << "the show ended by itself: " << ReadFile(ErrPath());
    const TFrame shot = GrabWindow(x.Connection(), *lent);
    if (shot.size() == std::size_t{kHostWidth} * kHostHeight * 3) {
      TFrame picture(kFrameBytes);
      for (int y = 0; y < kHeight; ++y)
        std::copy_n(shot.begin() + ((kTop + y) * kHostWidth + kLeft) * 3, kWidth * 3,
                    picture.begin() + y * kWidth * 3);
      const std::size_t digest = Digest(picture);
      if (digest == closing)
        closed = true;
      else if (frames.count(digest))
        ++(closed ? after : before);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GE(before, 10u) << "too few of the show's pictures came up in the window lent";
  EXPECT_TRUE(closed) << "the closing picture was never seen";
  EXPECT_GE(after, 5u) << "the show did not start again after its closing picture";
  SendCloseRequest(x.Connection(), *lent);
  EXPECT_EQ(show_.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
  EXPECT_EQ(host.Wait(kStartSeconds), 0);
}
}  // namespace
