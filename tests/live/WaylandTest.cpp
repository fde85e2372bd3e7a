// The show on a Wayland compositor, given no X display: weston on a private
// Xvfb, whose outputs are X windows, so that what weston shows is read back
// exactly. The closing picture pixel for pixel, and in exact blocks, where
// weston placed the window, with nothing drawn around it; the full screen
// on the output named; and a compositor the show cannot draw for.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's None is a macro.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>

#include "show/StageScript.h"
#include "tests/OwnPrograms.h"
#include "tests/live/XServer.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr double kStartSeconds = 30;
constexpr double kWholeShowSeconds = 240;

using TFrame = std::vector<std::uint8_t>;  // rgb24

std::size_t Digest(const TFrame& F) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(F.data()), F.size()));
}

struct TCaptured {
  std::set<std::size_t> Frames;  // digests of every frame
  TFrame Closing;
};

// What the capture tool records from Dir.
TCaptured Capture(const std::string& Dir) {
  TCaptured c;
  ForEachCapturedFrame(ORB_CAPTURE_EXE, Dir, [&](const TFrame& f) {
    c.Frames.insert(Digest(f));
    c.Closing = f;
  });
  return c;
}

bool IsDesktop(const std::uint8_t* P) {
  return P[0] == (TWeston::kDesktop >> 16 & 0xFF) && P[1] == (TWeston::kDesktop >> 8 & 0xFF) &&
         P[2] == (TWeston::kDesktop & 0xFF);
}

struct TArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// What is not the desktop on an output, but for weston's pointer.
TArea NotDesktop(const TFrame& Shot, int W, int H) {
  int left = W, top = H, right = -1, bottom = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!TWeston::NearPointer(x, y, H) && !IsDesktop(&Shot[(static_cast<std::size_t>(y) * W + x) * 3])) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? TArea{} : TArea{left, top, right - left + 1, bottom - top + 1};
}

// Whether the area of Shot (W by H) shows Frame with each pixel a Scale by
// Scale block, where weston's pointer does not stand over it.
bool ShowsInBlocks(const TFrame& Shot, int W, int H, const TArea& A, const TFrame& Frame,
                   int Scale) {
  if (A.Width != kWidth * Scale || A.Height != kHeight * Scale) return false;
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (TWeston::NearPointer(A.Left + x, A.Top + y, H)) continue;
      const std::uint8_t* p = &Shot[(static_cast<std::size_t>(A.Top + y) * W + A.Left + x) * 3];
      const std::uint8_t* f = &Frame[(static_cast<std::size_t>(y / Scale) * kWidth + x / Scale) * 3];
      if (!std::equal(p, p + 3, f)) return false;
    }
  return true;
}

class TWaylandShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed() || !TWeston::Installed())
      GTEST_SKIP() << "Xvfb or weston is not installed: the show on Wayland is not tested";
    ASSERT_TRUE(MakeShowDir(ORB_EXE, ORB_TUNE_FILE, ORB_END_FILE, dir_, exe_));
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Xvfb holding weston's outputs side by side, and weston on it.
  void StartWeston(int Width, int Height, int Outputs) {
    std::string error;
    ASSERT_TRUE(x_.Start(Width * Outputs + TWeston::kMargin, Height, error)) << error;
    ASSERT_TRUE(weston_.Start(x_, Width, Height, Outputs, dir_, error)) << error;
  }
  void StartShow(const std::vector<std::string>& Args, std::vector<std::string> Env = {}) {
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<std::string> env = weston_.ClientEnv();
    env.insert(env.end(), {"ORB_TICK_LOG=" + LogPath(), "SDL_AUDIODRIVER=dummy", "ORB_DATA_DIR",
                           "XSCREENSAVER_WINDOW", "SDL_RENDER_DRIVER"});
    env.insert(env.end(), Env.begin(), Env.end());
    ASSERT_TRUE(show_.Spawn(OwnProgram(argv), dir_, env, ErrPath()));
  }
  std::string LogPath() const { return dir_ + "/ticks.log"; }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }

  std::string dir_, exe_;
  TXServer x_;
  TWeston weston_;  // after the X server: it goes first
  TChild show_;
};

struct TPictureCase {
  const char* Name;
  std::vector<std::string> Args;
  int Scale;
};

void PrintTo(const TPictureCase& c, std::ostream* os) { *os << c.Name; }

class TWaylandPicture : public TWaylandShow, public ::testing::WithParamInterface<TPictureCase> {};

// The window comes up where weston puts it, undecorated: what is not the
// desktop is the closing picture and nothing more, pixel for pixel or in
// exact blocks.
TEST_P(TWaylandPicture, ShowsTheClosingPictureExactlyAndUndecorated) {
  const TPictureCase& c = GetParam();
  constexpr int kOutputW = 1400, kOutputH = 1000;
  const TCaptured captured = Capture(dir_);
  ASSERT_EQ(captured.Closing.size(), std::size_t{kWidth} * kHeight * 3);
  StartWeston(kOutputW, kOutputH, 1);
  if (HasFatalFailure()) return;
  StartShow(c.Args);
  if (HasFatalFailure()) return;
  TArea last;
  const bool seen = HoldsWhileRunning(show_, kWholeShowSeconds, [&] {
    const TFrame shot = GrabWindow(x_.Connection(), weston_.Output(0));
    if (shot.size() != std::size_t{3} * kOutputW * kOutputH) return false;
    last = NotDesktop(shot, kOutputW, kOutputH);
    return ShowsInBlocks(shot, kOutputW, kOutputH, last, captured.Closing, c.Scale);
  }, 250);
  show_.Signal(SIGTERM);
  EXPECT_EQ(show_.Wait(kWholeShowSeconds), 0) << ReadFile(ErrPath());
  EXPECT_TRUE(seen) << "the closing picture was never seen exactly; the last picture on the "
                       "desktop was "
                    << last.Width << "x" << last.Height << " at " << last.Left << ","
                    << last.Top << "; the show said:\n"
                    << ReadFile(ErrPath());
  EXPECT_EQ(ReadFile(ErrPath()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TWaylandPicture,
    ::testing::Values(TPictureCase{"unscaled", {}, 1}, TPictureCase{"scale2", {"--scale", "2"}, 2}),
    [](const ::testing::TestParamInfo<TPictureCase>& i) { return std::string(i.param.Name); });

// Two outputs, which SDL sees as two displays: the full screen goes on the
// one named, the picture centred on black in it, the other untouched.
TEST_F(TWaylandShow, GoesFullScreenOnTheOutputNamed) {
  constexpr int kOutputW = 800, kOutputH = 600;
  const TCaptured captured = Capture(dir_);
  StartWeston(kOutputW, kOutputH, 2);
  if (HasFatalFailure()) return;
  StartShow({"--fullscreen", "--display", "1"});
  if (HasFatalFailure()) return;
  const TArea centred{(kOutputW - kWidth) / 2, (kOutputH - kHeight) / 2, kWidth, kHeight};
  auto frameIn = [&](const TFrame& Shot) {
    TFrame f(std::size_t{kWidth} * kHeight * 3);
    for (int y = 0; y < kOutputH; ++y)
      for (int x = 0; x < kOutputW; ++x) {
        const std::uint8_t* p = &Shot[(static_cast<std::size_t>(y) * kOutputW + x) * 3];
        const int dx = x - centred.Left, dy = y - centred.Top;
        if (dx >= 0 && dy >= 0 && dx < kWidth && dy < kHeight)
          std::copy(p, p + 3, &f[(static_cast<std::size_t>(dy) * kWidth + dx) * 3]);
        else if (p[0] || p[1] || p[2])
          return TFrame{};  // not on black
      }
    return f;
  };
  const bool seen = HoldsWhileRunning(show_, kStartSeconds, [&] {
    const TFrame shot = GrabWindow(x_.Connection(), weston_.Output(1));
    return shot.size() == std::size_t{3} * kOutputW * kOutputH &&
           captured.Frames.count(Digest(frameIn(shot))) != 0;
  }, 100);
  ASSERT_TRUE(seen) << "no frame of the show, centred on black, on the output named; the show said:\n"
                    << ReadFile(ErrPath());
  const TFrame other = GrabWindow(x_.Connection(), weston_.Output(0));
  EXPECT_EQ(NotDesktop(other, kOutputW, kOutputH).Width, 0) << "the show is on the other output";
  show_.Signal(SIGTERM);
  EXPECT_EQ(show_.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
}

// With no EGL to be had, SDL can make no window on Wayland: the show says so
// in one line and fails at once, before its first tick, not after a whole
// show of nothing.
TEST_F(TWaylandShow, FailsInOneLineWhereNothingCanBeShown) {
  StartWeston(1024, 768, 1);
  if (HasFatalFailure()) return;
  StartShow({}, {"SDL_VIDEO_EGL_DRIVER=" + dir_ + "/no-egl.so"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(show_.Wait(kStartSeconds), 1);
  const std::string said = ReadFile(ErrPath());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("orb: ", 0), 0u) << said;
  std::ifstream log(LogPath());
  std::string line;
  int ticks = 0;
  while (std::getline(log, line)) ticks += !line.empty() && line[0] != '#';
  EXPECT_EQ(ticks, 0);
}
}  // namespace
