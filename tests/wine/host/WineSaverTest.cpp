// The Windows screen saver, orb.scr, as Windows starts it, here under wine
// on a private Xvfb: /s fills the screen with the show, pays no heed to a
// pointer's jitter and ends on a key, a real move or the focus lost; /p draws the show
// shrunk into the preview box it is given and ends when the box goes,
// leaving the box as it was; /c, or nothing, is a note that there is
// nothing to set.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's None is a macro.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/live/XServer.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using TFrame = std::vector<std::uint8_t>;
constexpr int kScreenW = 1024, kScreenH = 768, kWidth = 640, kHeight = 480;
// Wine's first start of a program in a prefix takes a while.
constexpr double kStartSeconds = 60;
// From the key, the move or the box's end to the saver's. The saver would
// play on for ever otherwise; under wine on a loaded machine the process's
// exit alone has taken over 3 s.
constexpr double kEndSeconds = 10;

std::string Need(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

// Black all round the area (Left, Top, W, H) of a W by H shot, and in the
// area something other than the white a window starts with.
bool CentredOnBlack(const TFrame& Shot, int ShotW, int ShotH, int Left, int Top, int W, int H) {
  if (Shot.size() != std::size_t{3} * ShotW * ShotH) return false;
  bool drawn = false;
  for (int y = 0; y < ShotH; ++y)
    for (int x = 0; x < ShotW; ++x) {
      const std::uint8_t* p = &Shot[(static_cast<std::size_t>(y) * ShotW + x) * 3];
      const bool inside = x >= Left && y >= Top && x < Left + W && y < Top + H;
      if (!inside && (p[0] || p[1] || p[2])) return false;
      drawn |= inside && !(p[0] == 255 && p[1] == 255 && p[2] == 255);
    }
  return drawn;
}

void MovePointer(Display* Dpy, int X, int Y) {
  XWarpPointer(Dpy, None, DefaultRootWindow(Dpy), 0, 0, 0, 0, X, Y);
  XSync(Dpy, False);
}

class WineSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    for (const char* file : {"orbtune.xm", kEndPictureFile})
      fs::copy_file(fs::path(Need("ORB_DATA")) / file, fs::path(dir_) / file);
    // Wine's desktop keeps the size of the screen the prefix's server was
    // started on, and the server outlives the last test's programs by a few
    // seconds: each test starts once it has gone.
    TChild server;
    ASSERT_TRUE(server.Spawn({Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), "--wait-server"}, dir_,
                             {}, dir_ + "/wineserver.txt"));
    ASSERT_EQ(server.Wait(60), 0) << "the prefix's wine server did not end";
    std::string error;
    ASSERT_TRUE(x_.Start(kScreenW, kScreenH, error)) << error;
    dpy_ = x_.Connection();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A program under wine, from the data's folder, its output into Out.
  bool Run(TChild& Child, const std::string& Exe, const std::vector<std::string>& Args,
           const std::string& Out) {
    std::vector<std::string> argv{Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), Exe};
    argv.insert(argv.end(), Args.begin(), Args.end());
    fs::remove(dir_ + "/ticks.log");  // written only to a new file
    return Child.Spawn(argv, dir_,
                       {"DISPLAY=" + x_.Name(), "ORB_TICK_LOG=" + dir_ + "/ticks.log",
                        "ALSA_CONFIG_PATH=" + Need("ORB_NULL_SOUND"), "WAYLAND_DISPLAY"},
                       Out);
  }
  bool RunSaver(TChild& Child, const std::vector<std::string>& Args) {
    return Run(Child, Need("ORB_SCR"), Args, ErrPath());
  }
  bool WaitForPicture(Window W, const std::function<bool(const TFrame&)>& Accept) {
    const auto start = TClock::now();
    do {
      if (Accept(GrabWindow(dpy_, W))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (SecondsSince(start) < kStartSeconds);
    return false;
  }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }

  TXServer x_;
  Display* dpy_ = nullptr;
  std::string dir_;
};

TEST_F(WineSaver, FullScreenItEndsOnAKeyAMoveOrTheFocusLostButNotOnJitter) {
  const struct {
    const char* Name;
    std::function<void(Display*, Window)> End;
  } ends[] = {
      {"a key", [](Display* Dpy, Window W) { PressKey(Dpy, W, XK_space); }},
      {"a real move", [](Display* Dpy, Window) { MovePointer(Dpy, 560, 450); }},
      {"another window taking the focus",
       [](Display* Dpy, Window W) {
         XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
         XSync(Dpy, False);
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
         const Window other = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 50, 50, 0,
                                                  0, 0);
         XMapRaised(Dpy, other);
         XSync(Dpy, False);
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         XSetInputFocus(Dpy, other, RevertToParent, CurrentTime);
         XSync(Dpy, False);
       }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.Name);
    MovePointer(dpy_, 500, 400);  // where the pointer rests when the saver starts
    TChild saver;
    ASSERT_TRUE(RunSaver(saver, {"/s"}));
    const std::optional<Window> w = FindMappedWindow(dpy_, "Form1", kStartSeconds);
    ASSERT_TRUE(w.has_value()) << "no window came up; the saver said:\n" << ReadFile(ErrPath());
    const TWindowFacts f = ReadWindowFacts(dpy_, *w);
    EXPECT_EQ(f.Left, 0);
    EXPECT_EQ(f.Top, 0);
    EXPECT_EQ(f.Width, kScreenW);
    EXPECT_EQ(f.Height, kScreenH);
    EXPECT_TRUE(WaitForPicture(*w, [&](const TFrame& shot) {
      return CentredOnBlack(shot, kScreenW, kScreenH, (kScreenW - kWidth) / 2,
                            (kScreenH - kHeight) / 2, kWidth, kHeight);
    })) << "no picture centred on black";
    // A hand resting on the mouse.
    MovePointer(dpy_, 503, 402);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MovePointer(dpy_, 499, 398);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(saver.Running()) << "the saver ended on a few pixels of jitter";
    end.End(dpy_, *w);
    const auto asked = TClock::now();
    EXPECT_EQ(saver.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
    EXPECT_LT(SecondsSince(asked), kEndSeconds);
  }
}

TEST_F(WineSaver, DrawsThePreviewShrunkInItsBoxUntilTheBoxGoes) {
  const std::string hostOut = dir_ + "/host.txt";
  TChild host;
  ASSERT_TRUE(Run(host, Need("ORB_PREVIEW_HOST"), {}, hostOut));
  std::string handle;
  const auto start = TClock::now();
  while ((handle = ReadFile(hostOut)).find('\n') == std::string::npos) {
    ASSERT_LT(SecondsSince(start), kStartSeconds) << "the preview box never came";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  handle = handle.substr(0, handle.find_first_of("\r\n"));
  const std::optional<Window> box = FindMappedWindow(dpy_, "orb preview", kStartSeconds);
  ASSERT_TRUE(box.has_value());
  TChild saver;
  ASSERT_TRUE(RunSaver(saver, {"/p", handle}));
  // 152x112: shrunk by 5, 128x96, centred.
  EXPECT_TRUE(WaitForPicture(*box, [&](const TFrame& shot) {
    return CentredOnBlack(shot, 152, 112, 12, 8, 128, 96);
  })) << "no shrunk picture centred on black in the box; the saver said:\n"
      << ReadFile(ErrPath());
  const TWindowFacts f = ReadWindowFacts(dpy_, *box);
  EXPECT_EQ(f.Width, 152);
  EXPECT_EQ(f.Height, 112);
  EXPECT_TRUE(f.Viewable);
  ASSERT_TRUE(saver.Running()) << ReadFile(ErrPath());
  SendCloseRequest(dpy_, *box);
  const auto gone = TClock::now();
  EXPECT_EQ(saver.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
  EXPECT_LT(SecondsSince(gone), kEndSeconds);
  EXPECT_EQ(host.Wait(kStartSeconds), 0);
}

TEST_F(WineSaver, ItsSettingsAreANoteThatThereIsNothingToSet) {
  const std::vector<std::vector<std::string>> forms = {{"/c"}, {}, {"/c:65536"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.empty() ? "no argument" : form[0]);
    TChild saver;
    ASSERT_TRUE(RunSaver(saver, form));
    const std::optional<Window> note = FindMappedWindow(dpy_, "orb", kStartSeconds);
    ASSERT_TRUE(note.has_value()) << "no note came up; the saver said:\n" << ReadFile(ErrPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(saver.Running()) << "the saver did not wait for the note";
    SendCloseRequest(dpy_, *note);
    EXPECT_EQ(saver.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
    EXPECT_FALSE(FindNamedWindow(dpy_, "Form1").has_value()) << "the settings played the show";
  }
  TChild saver;
  ASSERT_TRUE(RunSaver(saver, {"/x"}));
  EXPECT_EQ(saver.Wait(kStartSeconds), 2);
}
}  // namespace
