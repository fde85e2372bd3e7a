// The show as a screen saver's hack, in a bare window another client made
// on a private Xvfb, as xscreensaver lends its hacks one: it draws the whole
// picture at any size (magnified, or shrunk in a preview box) and follows
// the window's size; at the closing picture's end it starts again from its
// first frame; it is silent unless asked; it ends at once on a stop signal
// or when the window is destroyed; and whatever happens, the window stays
// mapped, in its place and of its size, and no window of its own appears.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's None is a macro.
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include "show/StageScript.h"
#include "tests/OwnPrograms.h"
#include "tests/live/XServer.h"

namespace {
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using TFrame = std::vector<std::uint8_t>;  // rgb24

constexpr int kWidth = 640, kHeight = 480;
constexpr double kStartSeconds = 30;
// The whole show is 14 s; generous for the sanitizer build on a busy machine.
constexpr double kFirstEndSeconds = 120;
constexpr double kCaptureSeconds = 240;
// A stop signal or the window's end ends the hack within this. A build for
// another processor runs its way out under the emulator (OwnPrograms.h),
// where a loaded machine has taken 1.1 s, and the sanitizers' build adds the
// leak check's scan of the heap to every exit (1.2 s seen): each gets 3.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowExit = true;
#else
constexpr bool kSlowExit = false;
#endif
const double kEndSeconds =
    kSlowExit || (std::getenv("ORB_EMULATOR") != nullptr && *std::getenv("ORB_EMULATOR") != '\0')
        ? 3
        : 1;
constexpr std::uint8_t kWhite = 255;  // the host window's own background

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

std::size_t Digest(const TFrame& f) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
}

// The frame every pixel Shrink times its place: what a shrunk picture keeps.
TFrame Shrunk(const TFrame& Frame, int Shrink) {
  const int w = kWidth / Shrink, h = kHeight / Shrink;
  TFrame out(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::copy_n(&Frame[(static_cast<std::size_t>(y) * Shrink * kWidth + x * Shrink) * 3], 3,
                  &out[(static_cast<std::size_t>(y) * w + x) * 3]);
  return out;
}

// The pictures the capture tool records from Dir, keyed by their digest,
// shrunk by each of Shrinks (1: whole): each the tick it belongs to (the
// closing picture the last); the form's bare background, before the first
// tick, is tick 0.
using TTicks = std::map<std::size_t, int>;
std::vector<TTicks> CapturedTicks(const std::string& Dir, const std::vector<int>& Shrinks) {
  std::vector<TTicks> ticks(Shrinks.size());
  const std::string raw = Dir + "/frames.rgb";
  TChild capture;
  if (!capture.Spawn(OwnProgram({ORB_CAPTURE_EXE, "--dir", Dir, "--raw", raw}), Dir, {},
                     Dir + "/capture.txt") ||
      capture.Wait(kCaptureSeconds) != 0)
    return ticks;
  const std::string bytes = ReadFile(raw);
  const std::size_t size = std::size_t{kWidth} * kHeight * 3;
  for (std::size_t k = 0; k < Shrinks.size(); ++k) {
    int tick = 0;
    ticks[k][Digest(Shrunk(TFrame(size, 240), Shrinks[k]))] = tick++;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
      ticks[k].emplace(
          Digest(Shrunk(TFrame(bytes.begin() + at, bytes.begin() + at + size), Shrinks[k])),
          tick++);
  }
  fs::remove(raw);
  return ticks;
}

// The picture in a window: black outside the area W by H at (Left, Top),
// each pixel of it a Scale by Scale block. Empty when it is not so.
TFrame Unblock(const TFrame& Shot, int ShotW, int ShotH, int Left, int Top, int W, int H,
               int Scale) {
  const int fw = W / Scale, fh = H / Scale;
  TFrame frame(static_cast<std::size_t>(fw) * fh * 3);
  for (int y = 0; y < ShotH; ++y)
    for (int x = 0; x < ShotW; ++x) {
      const std::uint8_t* p = &Shot[(static_cast<std::size_t>(y) * ShotW + x) * 3];
      const int dx = x - Left, dy = y - Top;
      if (dx < 0 || dy < 0 || dx >= W || dy >= H) {
        if (p[0] || p[1] || p[2]) return {};
        continue;
      }
      std::uint8_t* f = &frame[(static_cast<std::size_t>(dy / Scale) * fw + dx / Scale) * 3];
      if (dx % Scale == 0 && dy % Scale == 0)
        std::copy_n(p, 3, f);
      else if (!std::equal(p, p + 3, f))
        return {};
    }
  return frame;
}

// What the hack may never change about the window it is lent, and the
// windows at the top of the screen, in their stacking order.
struct THostFacts {
  TWindowFacts Host;
  std::vector<Window> TopLevels;
};

THostFacts ReadHostFacts(Display* Dpy, Window W) {
  THostFacts f{ReadWindowFacts(Dpy, W), {}};
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count)) {
    f.TopLevels.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return f;
}

void ExpectSameHost(const THostFacts& Before, const THostFacts& Now) {
  EXPECT_TRUE(Now.Host.Viewable) << "the window was unmapped";
  EXPECT_TRUE(Now.Host.ChildOfRoot) << "the window was reparented";
  EXPECT_EQ(Now.Host.Left, Before.Host.Left);
  EXPECT_EQ(Now.Host.Top, Before.Host.Top);
  EXPECT_EQ(Now.Host.Width, Before.Host.Width);
  EXPECT_EQ(Now.Host.Height, Before.Host.Height);
  EXPECT_EQ(Now.TopLevels, Before.TopLevels) << "a window came, went or was restacked";
}

class THostedShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    fs::copy_file(ORB_TUNE_FILE, dir_ + "/orbtune.xm");
    fs::copy_file(ORB_END_FILE, dir_ + "/" + kEndPictureFile);
    exe_ = CopyProgram(ORB_EXE, dir_);
    ASSERT_FALSE(exe_.empty());
  }
  // A screen of its own, with Xvfb's Options.
  void StartX(int W, int H, const std::vector<std::string>& Options = {}) {
    std::string error;
    x_.ExtraArguments = Options;
    ASSERT_TRUE(x_.Start(W, H, error)) << error;
    dpy_ = x_.Connection();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A bare mapped window on white, as a screen saver makes one.
  Window MakeHost(int Left, int Top, int W, int H) {
    const Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), Left, Top, W, H, 0, 0,
                                         WhitePixel(dpy_, DefaultScreen(dpy_)));
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    return w;
  }
  // Any sound the hack made would land in sound.raw: SDL's disk driver.
  std::vector<std::string> Env(std::vector<std::string> More = {}) const {
    std::vector<std::string> env{"DISPLAY=" + x_.Name(), "ORB_TICK_LOG=" + LogPath(),
                                 "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + SoundPath(),
                                 "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ORB_DATA_DIR",
                                 "XSCREENSAVER_WINDOW"};
    env.insert(env.end(), More.begin(), More.end());
    return env;
  }
  std::string LogPath() const { return dir_ + "/ticks.log"; }
  std::string SoundPath() const { return dir_ + "/sound.raw"; }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }
  static std::string Hex(Window W) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", W);
    return id;
  }
  // Pictures of W until Accept takes one or Seconds pass.
  bool WaitForPicture(Window W, double Seconds, const std::function<bool(const TFrame&)>& Accept) {
    const auto start = TClock::now();
    do {
      if (Accept(GrabWindow(dpy_, W))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    } while (SecondsSince(start) < Seconds);
    return false;
  }

  TXServer x_;
  Display* dpy_ = nullptr;
  std::string dir_, exe_;
};

// The one test that waits for the end of the show: the first frames after
// it are the first frames of the show again, the window kept as it was.
TEST_F(THostedShow, StartsAgainFromItsFirstFrameAtTheEndSilentAndLeavesTheWindowAsItWas) {
  StartX(1024, 768);
  if (HasFatalFailure()) return;
  const TTicks ticks = CapturedTicks(dir_, {1})[0];
  ASSERT_GT(ticks.size(), 1000u) << ReadFile(dir_ + "/capture.txt");
  const int closingTick = std::max_element(ticks.begin(), ticks.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->second;
  const Window host = MakeHost(30, 40, 800, 700);
  const THostFacts before = ReadHostFacts(dpy_, host);
  TChild show;
  ASSERT_TRUE(show.Spawn(OwnProgram({exe_, "--window-id", Hex(host)}), dir_, Env(), ErrPath()));

  const auto start = TClock::now();
  while (ReadFile(LogPath()).find("# loop ended") == std::string::npos) {
    ASSERT_TRUE(show.Running()) << "the hack ended by itself: " << ReadFile(ErrPath());
    ASSERT_LT(SecondsSince(start), kFirstEndSeconds) << "the show never came to its end";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // From the closing picture on: a new start, then the show's first frames
  // in order, as the first time.
  std::vector<int> seen;
  const auto end = TClock::now();
  while (SecondsSince(end) < 3 && std::count_if(seen.begin(), seen.end(), [](int t) {
           return t > 0 && t < 300;
         }) < 5) {
    const TFrame frame = Unblock(GrabWindow(dpy_, host), 800, 700, 80, 110, kWidth, kHeight, 1);
    ASSERT_FALSE(frame.empty()) << "not the whole picture, centred on black";
    const auto found = ticks.find(Digest(frame));
    ASSERT_NE(found, ticks.end()) << "a picture that is no frame of the show, or half of one";
    seen.push_back(found->second);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // The closing picture may still stand, then the bare form, then frames.
  auto first = std::find_if(seen.begin(), seen.end(), [&](int t) { return t != closingTick; });
  ASSERT_NE(first, seen.end());
  EXPECT_TRUE(std::is_sorted(first, seen.end())) << "the frames after the end are not in order";
  EXPECT_TRUE(std::all_of(first, seen.end(), [](int t) { return t < 300; }))
      << "the show did not start again from its first tick";
  EXPECT_GE(std::count_if(first, seen.end(), [](int t) { return t > 0; }), 5);
  ExpectSameHost(before, ReadHostFacts(dpy_, host));

  show.Signal(SIGTERM);
  const auto asked = TClock::now();
  EXPECT_EQ(show.Wait(kStartSeconds), 0);
  EXPECT_LT(SecondsSince(asked), kEndSeconds);
  ExpectSameHost(before, ReadHostFacts(dpy_, host));
  EXPECT_EQ(ReadFile(ErrPath()), "");
  EXPECT_FALSE(fs::exists(SoundPath())) << "the hack opened a sound device";
}

// Every way a screen saver names the window, each ended by one of the stop
// signals: the picture lands centred on black in that window, the signal
// ends the hack at once, and the window is left as it was. Asked for, the
// music plays. The server here shares no memory with its clients, as over
// a network: the pictures go the plain way.
TEST_F(THostedShow, DrawsInTheWindowNamedAnyWayAndEndsAtOnceOnEveryStopSignal) {
  StartX(1024, 768, {"-extension", "MIT-SHM"});
  if (HasFatalFailure()) return;
  // Down and to the right, so that the root's picture shows above and left.
  const Window host = MakeHost(324, 248, 700, 520);
  const Window root = DefaultRootWindow(dpy_);
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    bool Variable;  // XSCREENSAVER_WINDOW names the host
    Window Target;
    int Signal;
    bool Sound;
  } ways[] = {
      {"--window-id, hexadecimal", {"--window-id", Hex(host)}, false, host, SIGTERM, false},
      {"-window-id, decimal", {"-window-id", std::to_string(host)}, false, host, SIGINT, false},
      {"XSCREENSAVER_WINDOW", {}, true, host, SIGHUP, false},
      {"--root, as xscreensaver runs it", {"--root", "--sound"}, true, host, SIGTERM, true},
      {"-root alone: the root window", {"-root"}, false, root, SIGINT, false},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    fs::remove(SoundPath());
    fs::remove(LogPath());  // the log is written only to a new file
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy_, way.Target, &a));
    const THostFacts before = ReadHostFacts(dpy_, host);
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), way.Args.begin(), way.Args.end());
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram(argv), dir_,
                           Env({way.Variable ? "XSCREENSAVER_WINDOW=" + Hex(host)
                                             : "XSCREENSAVER_WINDOW"}),
                           ErrPath()));
    // Of the root, only what the host does not cover.
    const int seenW = way.Target == root ? 324 : a.width, seenH = way.Target == root ? 248 : a.height;
    const int left = (a.width - kWidth) / 2, top = (a.height - kHeight) / 2;
    EXPECT_TRUE(WaitForPicture(way.Target, kStartSeconds, [&](const TFrame& shot) {
      if (shot.size() != std::size_t{3} * a.width * a.height) return false;
      bool drawn = false;
      for (int y = 0; y < seenH; ++y)
        for (int x = 0; x < seenW; ++x) {
          const std::uint8_t* p = &shot[(static_cast<std::size_t>(y) * a.width + x) * 3];
          const bool inside = x >= left && y >= top && x < left + kWidth && y < top + kHeight;
          if (!inside && (p[0] || p[1] || p[2])) return false;
          drawn |= inside && (p[0] != kWhite || p[1] != kWhite || p[2] != kWhite);
        }
      return drawn;
    })) << "no picture centred on black in the window; the hack said: " << ReadFile(ErrPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(show.Running()) << ReadFile(ErrPath());
    show.Signal(way.Signal);
    const auto asked = TClock::now();
    EXPECT_EQ(show.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
    EXPECT_LT(SecondsSince(asked), kEndSeconds);
    // SDL's file of sound says where it writes.
    if (!way.Sound) {
      EXPECT_EQ(ReadFile(ErrPath()), "");
    }
    ExpectSameHost(before, ReadHostFacts(dpy_, host));
    EXPECT_EQ(fs::exists(SoundPath()) && fs::file_size(SoundPath()) > 0, way.Sound)
        << "sound where there should be none, or none where it was asked for";
    EXPECT_NE(ReadFile(LogPath()).find("# note lent window drawn by XPutImage"), std::string::npos);
  }
}

// A preview box smaller than the show gets the whole picture shrunk; the
// hack follows the box's size as its owner changes it, and ends, saying so
// in one line, when the owner destroys it.
TEST_F(THostedShow, ShowsTheWholePictureAtAnySizeFollowsTheWindowAndEndsWithIt) {
  StartX(1400, 1100);  // a window is pictured only where it lies on the screen
  if (HasFatalFailure()) return;
  const std::vector<TTicks> captured = CapturedTicks(dir_, {1, 2});
  const TTicks &whole = captured[0], &shrunk = captured[1];
  ASSERT_GT(shrunk.size(), 1000u) << ReadFile(dir_ + "/capture.txt");
  const Window host = MakeHost(10, 10, 320, 240);
  TChild show;
  ASSERT_TRUE(show.Spawn(OwnProgram({exe_, "--window-id", Hex(host)}), dir_, Env(), ErrPath()));
  const struct {
    int W, H;
    int Left, Top, Scale, Shrink;
  } sizes[] = {
      {320, 240, 0, 0, 1, 2},    // the common preview size: half, filling it
      {725, 407, 202, 83, 1, 2},  // xscreensaver-settings' box
      {1000, 1000, 180, 260, 1, 1},
      {1300, 1000, 10, 20, 2, 1},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
    XResizeWindow(dpy_, host, s.W, s.H);
    XSync(dpy_, False);
    const TTicks& known = s.Shrink > 1 ? shrunk : whole;
    const int areaW = kWidth * s.Scale / s.Shrink, areaH = kHeight * s.Scale / s.Shrink;
    int frames = 0;
    EXPECT_TRUE(WaitForPicture(host, kStartSeconds, [&](const TFrame& shot) {
      if (shot.size() != std::size_t{3} * s.W * s.H) return false;
      const TFrame frame = Unblock(shot, s.W, s.H, s.Left, s.Top, areaW, areaH, s.Scale);
      frames += !frame.empty() && known.count(Digest(frame)) != 0;
      return frames == 3;
    })) << "no frames of the show at this size; the hack said: " << ReadFile(ErrPath());
    const TWindowFacts f = ReadWindowFacts(dpy_, host);
    EXPECT_EQ(f.Width, s.W) << "the hack resized the window";
    EXPECT_EQ(f.Height, s.H);
    EXPECT_TRUE(f.Viewable);
  }
  EXPECT_NE(ReadFile(LogPath()).find("# note lent window drawn through shared memory"),
            std::string::npos);
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
  const auto gone = TClock::now();
  EXPECT_EQ(show.Wait(kStartSeconds), 0);
  EXPECT_LT(SecondsSince(gone), kEndSeconds);
  const std::string said = ReadFile(ErrPath());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(Hex(host)), std::string::npos) << said;
}

// The window destroyed as the hack starts, once it has found it there and
// before a first picture: the same orderly end in one line.
TEST_F(THostedShow, EndsInOrderWhenTheWindowGoesAsItStarts) {
  StartX(1024, 768);
  if (HasFatalFailure()) return;
  const Window host = MakeHost(0, 0, 800, 600);
  TChild show;
  ASSERT_TRUE(show.Spawn(OwnProgram({exe_, "--window-id", Hex(host)}), dir_, Env(), ErrPath()));
  ASSERT_TRUE(HoldsWhileRunning(show, kStartSeconds, [&] { return fs::exists(LogPath()); }))
      << ReadFile(ErrPath());
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
  EXPECT_EQ(show.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
  const std::string said = ReadFile(ErrPath());
  EXPECT_EQ(said, "orb: the window " + Hex(host) + " was destroyed\n");
}

// A window that is not there: one line naming it as it was given, exit 1,
// and nothing waits.
TEST_F(THostedShow, AWindowThatIsNotThereIsSaidInOneLine) {
  StartX(640, 480);
  if (HasFatalFailure()) return;
  for (const char* id : {"0x7ffffff", "134217727"}) {
    SCOPED_TRACE(id);
    fs::remove(LogPath());
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram({exe_, "--window-id", id}), dir_, Env(), ErrPath()));
    EXPECT_EQ(show.Wait(kStartSeconds), 1);
    const std::string said = ReadFile(ErrPath());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(std::string("no window ") + id + "\n"), std::string::npos) << said;
  }
}
}  // namespace
