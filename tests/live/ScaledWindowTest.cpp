// The show magnified on a real (virtual) X display: the window's place and
// size in each mode, that every picture in it is a frame the capture tool
// records with each pixel an exact block and black around it, through the
// processor's path and through Mesa's GL renderer, and which keys end it.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's None is a macro.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/live/XServer.h"
#include "tests/OwnPrograms.h"
#include "show/StageScript.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr int kShowTicks = 1023;
constexpr double kStartSeconds = 30;
constexpr double kWholeShowSeconds = 240;
// Pictures taken of a running show, at least.
constexpr std::size_t kShots = 4;

using TFrame = std::vector<std::uint8_t>;  // rgb24

std::size_t Digest(const std::uint8_t* p, std::size_t n) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(p), n));
}

// Digests of every frame the capture tool makes from Dir, and the form's
// bare background shown before the first tick.
std::set<std::size_t> CapturedFrames(const std::string& Dir, std::size_t& Closing) {
  std::set<std::size_t> digests;
  const std::string raw = Dir + "/frames.rgb";
  TChild capture;
  if (!capture.Spawn(OwnProgram({ORB_CAPTURE_EXE, "--dir", Dir, "--raw", raw}), Dir, {},
                     Dir + "/capture.txt") ||
      capture.Wait(kWholeShowSeconds) != 0)
    return digests;
  const std::string bytes = ReadFile(raw);
  const std::size_t frame = std::size_t{kWidth} * kHeight * 3;
  for (std::size_t at = 0; at + frame <= bytes.size(); at += frame)
    digests.insert(Closing = Digest(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, frame));
  const TFrame background(frame, 240);
  digests.insert(Digest(background.data(), frame));
  std::filesystem::remove(raw);
  return digests;
}

struct TModeCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Renderer;  // SDL_RENDER_DRIVER; null: the show's own choice
  int ScreenWidth, ScreenHeight;
  int Left, Top, Width, Height;  // the window
  int Scale, AreaLeft, AreaTop;  // the picture in it
  const char* Path;              // the tick log's note
  KeySym EndKey;                 // 0: the show runs to its end
  int AreaWidth = 0;             // the picture's, where not 640 * Scale (--fit)
};

void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.Name; }

class TScaledShow : public ::testing::TestWithParam<TModeCase> {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(MakeShowDir(ORB_EXE, ORB_TUNE_FILE, ORB_END_FILE, dir_, exe_));
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Whether the show, still running, has logged its first tick within
  // Seconds. It starts in a fraction of a second natively and in seconds
  // under an emulator: a test that looks at it running waits for this.
  bool FirstTickLogged(TChild& Show, double Seconds) const {
    return HoldsWhileRunning(Show, Seconds,
                             [&] { return !ReadTickLog(dir_ + "/ticks.log").Ticks.empty(); });
  }
  std::vector<std::string> Env(const TXServer& X, const char* Renderer) const {
    return {"DISPLAY=" + X.Name(), "ORB_TICK_LOG=" + dir_ + "/ticks.log", "SDL_AUDIODRIVER=dummy",
            "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ORB_DATA_DIR", "XSCREENSAVER_WINDOW",
            Renderer ? std::string("SDL_RENDER_DRIVER=") + Renderer : "SDL_RENDER_DRIVER"};
  }
  std::string dir_, exe_;
};

TEST_P(TScaledShow, ShowsCapturedFramesInExactBlocks) {
  const TModeCase& c = GetParam();
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(c.ScreenWidth, c.ScreenHeight, error)) << error;
  std::vector<std::string> argv{exe_};
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  TChild show;
  ASSERT_TRUE(show.Spawn(OwnProgram(argv), dir_, Env(x, c.Renderer), dir_ + "/stderr.txt"));
  const std::optional<Window> w = FindMappedWindow(x.Connection(), "Form1", kStartSeconds);
  ASSERT_TRUE(w.has_value()) << ReadFile(dir_ + "/stderr.txt");

  const TWindowFacts f = ReadWindowFacts(x.Connection(), *w);
  EXPECT_EQ(f.Left, c.Left);
  EXPECT_EQ(f.Top, c.Top);
  EXPECT_EQ(f.Width, c.Width);
  EXPECT_EQ(f.Height, c.Height);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(x.Connection(), *w, &hint));
  EXPECT_STREQ(hint.res_class, "orb");
  XFree(hint.res_name);
  XFree(hint.res_class);

  // Pictures while it runs: a few, over a few seconds at least, however
  // slowly a loaded machine grabs them; or all the way to the end.
  ASSERT_TRUE(FirstTickLogged(show, kStartSeconds)) << ReadFile(dir_ + "/stderr.txt");
  std::vector<TFrame> shots;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (show.Running() && (c.EndKey == 0 || shots.size() < kShots ||
                            std::chrono::steady_clock::now() < until)) {
    TFrame shot = GrabWindow(x.Connection(), *w);
    if (shot.size() == std::size_t{3} * c.Width * c.Height) shots.push_back(std::move(shot));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.EndKey == 0 ? 700 : 250));
  }
  if (c.EndKey != 0) {
    ASSERT_TRUE(show.Running()) << "the show ended before its key";
    PressKey(x.Connection(), *w, c.EndKey);
  }
  EXPECT_EQ(show.Wait(kWholeShowSeconds), 0) << ReadFile(dir_ + "/stderr.txt");
  const std::string log = ReadFile(dir_ + "/ticks.log");
  EXPECT_NE(log.find(std::string("# note ") + c.Path), std::string::npos) << log.substr(0, 200);

  std::size_t closing = 0;
  const std::set<std::size_t> frames = CapturedFrames(dir_, closing);
  ASSERT_GE(frames.size(), std::size_t{kShowTicks});
  ASSERT_GE(shots.size(), kShots);
  bool closingSeen = false;
  for (std::size_t k = 0; k < shots.size(); ++k) {
    const int areaW = c.AreaWidth != 0 ? c.AreaWidth : kWidth * c.Scale;
    const TFrame frame = PictureInArea(shots[k], c.Width, c.Height, c.AreaLeft, c.AreaTop, areaW,
                                       areaW * kHeight / kWidth);
    ASSERT_FALSE(frame.empty()) << "picture " << k << " is not made of exact blocks";
    const std::size_t d = Digest(frame.data(), frame.size());
    // Before its first paint the window shows the black it was made with.
    const bool unpainted = std::all_of(frame.begin(), frame.end(), [](std::uint8_t v) { return v == 0; });
    EXPECT_TRUE(frames.count(d) || (k == 0 && unpainted))
        << "picture " << k << " is no frame the capture made; first pixel "
        << int(frame[0]) << "," << int(frame[1]) << "," << int(frame[2]);
    closingSeen |= d == closing;
  }
  if (c.EndKey == 0) {
    EXPECT_TRUE(closingSeen) << "the closing picture was never seen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TScaledShow,
    ::testing::Values(
        TModeCase{"scale2_processor", {"--scale", "2"}, nullptr, 1920, 1080, 320, 60, 1280, 960,
                  2, 0, 0, "magnified by the processor", 0},
        TModeCase{"scale3_processor", {"--scale=3"}, "software", 1920, 1440, 0, 0, 1920, 1440,
                  3, 0, 0, "magnified by the processor", XK_q},
        TModeCase{"fullscreen_processor", {"--fullscreen"}, nullptr, 1600, 1000, 0, 0, 1600,
                  1000, 2, 160, 20, "magnified by the processor", XK_Escape},
        TModeCase{"scale2_gl", {"--scale", "2"}, "opengl", 1920, 1080, 320, 60, 1280, 960, 2,
                  0, 0, "magnified by the renderer", XK_Escape},
        TModeCase{"fullscreen_gl", {"--fullscreen"}, "opengl", 1400, 1100, 0, 0, 1400, 1100, 2,
                  60, 70, "magnified by the renderer", XK_q},
        // Filled as far as 4:3 allows where 2x does not fit. (A renderer
        // takes either pixel where a centre falls on the edge between two.)
        TModeCase{"fit_processor", {"--fullscreen", "--fit"}, nullptr, 1366, 768, 0, 0, 1366,
                  768, 0, 171, 0, "magnified by the processor", XK_Escape, 1024}),
    [](const ::testing::TestParamInfo<TModeCase>& i) { return std::string(i.param.Name); });

// Another client destroying the show's window: in every mode the show takes
// it as a close request, ends in order before its time and says nothing,
// also while it is starting, as soon as the window is mapped, before a first
// picture is put in it. (A lent window's end: HostedTest.cpp.)
TEST_F(TScaledShow, EndsInOrderWhenAnotherClientDestroysTheWindow) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    const char* Renderer;
    bool AsItStarts;  // or a second into the show
  } cases[] = {
      {"fullscreen, processor", {"--fullscreen"}, nullptr, false},
      {"fullscreen, GL", {"--fullscreen"}, "opengl", false},
      {"scale 2, GL", {"--scale", "2"}, "opengl", false},
      {"scale 2, GL, as it starts", {"--scale", "2"}, "opengl", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TXServer x;
    std::string error;
    ASSERT_TRUE(x.Start(1280, 1024, error)) << error;  // where scale 2 fits
    Display* dpy = x.Connection();
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::filesystem::remove(dir_ + "/ticks.log");
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram(argv), dir_, Env(x, c.Renderer), dir_ + "/stderr.txt"));
    const std::optional<Window> w = FindMappedWindow(dpy, "Form1", kStartSeconds);
    ASSERT_TRUE(w.has_value()) << ReadFile(dir_ + "/stderr.txt");
    if (!c.AsItStarts) {
      ASSERT_TRUE(FirstTickLogged(show, kStartSeconds)) << ReadFile(dir_ + "/stderr.txt");
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ASSERT_TRUE(show.Running()) << ReadFile(dir_ + "/stderr.txt");
    }
    XDestroyWindow(dpy, *w);
    XFlush(dpy);
    EXPECT_EQ(show.Wait(kStartSeconds), 0) << ReadFile(dir_ + "/stderr.txt");
    EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), "");
    const std::string log = ReadFile(dir_ + "/ticks.log");
    std::istringstream lines(log);
    int ticks = 0;
    for (std::string line; std::getline(lines, line);) ticks += !line.empty() && line[0] != '#';
    EXPECT_LT(ticks, kShowTicks) << "the show ran to its end";
    EXPECT_NE(log.find("# window destroyed"), std::string::npos) << "no orderly end";
  }
}

// Without a display option keys other than Alt+F4 do nothing, as before.
TEST_F(TScaledShow, TheFormsOwnWindowIgnoresEscAndQ) {
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(1024, 768, error)) << error;
  TChild show;
  ASSERT_TRUE(show.Spawn(OwnProgram({exe_}), dir_, Env(x, nullptr), dir_ + "/stderr.txt"));
  const std::optional<Window> w = FindMappedWindow(x.Connection(), "Form1", kStartSeconds);
  ASSERT_TRUE(w.has_value());
  PressKey(x.Connection(), *w, XK_Escape);
  PressKey(x.Connection(), *w, XK_q);
  // Ticks after the keys, between which the show took them in, however
  // late a loaded machine lets them come.
  const std::size_t pressedAt = ReadTickLog(dir_ + "/ticks.log").Ticks.size();
  HoldsWhileRunning(show, kStartSeconds, [&] {
    return ReadTickLog(dir_ + "/ticks.log").Ticks.size() >= pressedAt + 3;
  });
  EXPECT_TRUE(show.Running());
  show.Signal(SIGTERM);
  EXPECT_EQ(show.Wait(kStartSeconds), 0);
}
// Two monitors side by side on one X screen, as RandR describes them and
// SDL does not: the show's window goes on the primary (the right one here)
// or on the one --display names, its full screen covers that one alone, a
// scale too large for it comes down to the largest that fits, and a monitor
// that is not there is said in one line and the primary taken.
TEST_F(TScaledShow, GoesOnThePrimaryOfTwoMonitorsOrTheOneNamed) {
  constexpr int kMonitorW = 1280, kMonitorH = 1024;
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(2 * kMonitorW, kMonitorH, error)) << error;
  Display* dpy = x.Connection();
  const Window root = DefaultRootWindow(dpy);
  XRRScreenResources* screen = XRRGetScreenResources(dpy, root);
  ASSERT_TRUE(screen != nullptr && screen->noutput > 0) << "Xvfb has no RandR output";
  // The left one is the screen's output; the right one has none.
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(dpy, i == 0 ? 1 : 0);
    m->name = XInternAtom(dpy, i == 0 ? "left" : "right", False);
    m->primary = i == 1;
    m->x = i * kMonitorW;
    m->width = kMonitorW;
    m->height = kMonitorH;
    m->mwidth = 340;
    m->mheight = 270;
    if (i == 0) m->outputs[0] = screen->outputs[0];
    XRRSetMonitor(dpy, root, m);
    XRRFreeMonitors(m);
  }
  XRRFreeScreenResources(screen);
  XSync(dpy, False);

  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Left, Top, Width, Height;
    std::string Said;
  } cases[] = {
      {"the form's window", {}, 1280 + 320, 272, kWidth, kHeight, ""},
      {"--display 1", {"--display", "1"}, 320, 272, kWidth, kHeight, ""},
      {"--scale 3", {"--scale", "3"}, 1280, 32, 1280, 960,
       "orb: --scale 3 does not fit 1280x1024; showing at 2\n"},
      {"--fullscreen", {"--fullscreen"}, 1280, 0, kMonitorW, kMonitorH, ""},
      {"--display 2", {"--display=2"}, 1280 + 320, 272, kWidth, kHeight,
       "orb: there is no display 2 (the displays are 0 to 1); showing on 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::filesystem::remove(dir_ + "/ticks.log");
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram(argv), dir_, Env(x, nullptr), dir_ + "/stderr.txt"));
    const std::optional<Window> w = FindMappedWindow(dpy, "Form1", kStartSeconds);
    ASSERT_TRUE(w.has_value()) << ReadFile(dir_ + "/stderr.txt");
    const TWindowFacts f = ReadWindowFacts(dpy, *w);
    EXPECT_EQ(f.Left, c.Left);
    EXPECT_EQ(f.Top, c.Top);
    EXPECT_EQ(f.Width, c.Width);
    EXPECT_EQ(f.Height, c.Height);
    if (c.Args == std::vector<std::string>{"--fullscreen"}) {
      // Where a window manager runs, it is asked to make the window full
      // screen on the monitor it stands on.
      Atom type;
      int format;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(dpy, *w, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM,
                         &type, &format, &items, &after, &data);
      const Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      EXPECT_TRUE(data != nullptr && std::find(atoms, atoms + items, full) != atoms + items);
      if (data != nullptr) XFree(data);
    }
    show.Signal(SIGTERM);
    EXPECT_EQ(show.Wait(kStartSeconds), 0);
    EXPECT_EQ(ReadFile(dir_ + "/stderr.txt"), c.Said);
  }
}
}  // namespace
