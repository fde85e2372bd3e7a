// The X11 presenter on private Xvfb servers: every picture put reaches the
// window, from two images taken in turn or from the one image kept; a
// server that is behind holds up no picture while an image is free; a
// window that goes away leaves nothing waiting; a server without MIT-SHM
// gets each picture whole all the same.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/vcl/X11Presenter.h"
#include "tests/live/XServer.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;

// A picture that differs from frame to frame everywhere.
std::uint32_t PixelOf(int Frame, int X, int Y) {
  return static_cast<std::uint32_t>(((3 * X + 40 * Frame) & 0xFF) << 16 |
                                    ((Y + 17 * Frame) & 0xFF) << 8 | ((50 * Frame + X) & 0xFF));
}

void Draw(std::uint32_t* Pixels, int Pitch, int Frame) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) Pixels[y * Pitch + x] = PixelOf(Frame, x, y);
}

std::vector<std::uint8_t> Expected(int Frame) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = PixelOf(Frame, x, y);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  return rgb;
}

using TImages = TX11Presenter::TImages;

struct TCloseDisplay {
  void operator()(Display* Dpy) const { XCloseDisplay(Dpy); }
};

// A server and a mapped window of the picture's size; the presenter talks
// on a connection of its own, as the show's does.
class X11Presenter : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void Start(std::vector<std::string> Arguments) {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    server.ExtraArguments = std::move(Arguments);
    std::string error;
    ASSERT_TRUE(server.Start(800, 600, error)) << error;
    Display* dpy = server.Connection();
    window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    own.reset(XOpenDisplay(server.Name().c_str()));
    ASSERT_NE(own, nullptr);
  }
  void Open(TImages Images) {
    std::string why;
    ASSERT_TRUE(presenter.Open(own.get(), window, Images, why)) << why;
    ASSERT_TRUE(presenter.Size(kWidth, kHeight, why)) << why;
  }
  TXServer server;
  Window window = 0;
  std::unique_ptr<Display, TCloseDisplay> own;
  TX11Presenter presenter;  // goes before its connection
};

class X11PresenterPlain : public X11Presenter {
 protected:
  void SetUp() override { Start({"-extension", "MIT-SHM"}); }
};

TEST_F(X11Presenter, EveryPictureReachesTheWindowFromTwoImagesInTurn) {
  Open(TImages::InTurn);
  std::vector<std::uint32_t*> backs;
  for (int frame = 0; frame < 5; ++frame) {
    std::uint32_t* back = presenter.Back();
    ASSERT_NE(back, nullptr);
    backs.push_back(back);
    Draw(back, presenter.Pitch(), frame);
    ASSERT_TRUE(presenter.Present(0, 0));
    presenter.Finish();
    EXPECT_EQ(presenter.Completed(), frame + 1);
    ASSERT_TRUE(GrabWindow(server.Connection(), window) == Expected(frame)) << "frame " << frame;
  }
  EXPECT_NE(backs[0], backs[1]);
  EXPECT_EQ(backs[0], backs[2]);
  EXPECT_EQ(backs[1], backs[3]);
  EXPECT_TRUE(presenter.PlainBecause().empty());
  // An exposed window gets the last picture again, not the one drawn next.
  Draw(presenter.Back(), presenter.Pitch(), 9);
  XClearWindow(server.Connection(), window);
  XSync(server.Connection(), False);
  ASSERT_TRUE(presenter.Repeat(0, 0));
  presenter.Finish();
  EXPECT_TRUE(GrabWindow(server.Connection(), window) == Expected(4));
}

// With the server stopped, two pictures go out without an answer; the
// third needs an image the server still reads, and comes once it answers.
TEST_F(X11Presenter, AServerBehindHoldsUpNoPictureWhileAnImageIsFree) {
  Open(TImages::InTurn);
  kill(server.Pid(), SIGSTOP);
  auto two = std::async(std::launch::async, [&] {
    for (int frame = 0; frame < 2; ++frame) {
      Draw(presenter.Back(), presenter.Pitch(), frame);
      presenter.Present(0, 0);
    }
  });
  const bool sentWhileStopped = two.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  kill(server.Pid(), SIGCONT);
  two.wait();
  EXPECT_TRUE(sentWhileStopped) << "a picture waited for the server";
  Draw(presenter.Back(), presenter.Pitch(), 2);
  presenter.Present(0, 0);
  presenter.Finish();
  EXPECT_EQ(presenter.Completed(), 3);
  EXPECT_TRUE(GrabWindow(server.Connection(), window) == Expected(2));
}

TEST_F(X11Presenter, AWindowThatGoesAwayLeavesNothingWaiting) {
  Open(TImages::InTurn);
  XDestroyWindow(server.Connection(), window);
  XSync(server.Connection(), False);
  for (int frame = 0; frame < 4; ++frame) {
    std::uint32_t* back = presenter.Back();
    ASSERT_NE(back, nullptr);
    Draw(back, presenter.Pitch(), frame);
    presenter.Present(0, 0);
  }
  presenter.Finish();
  presenter.Close();
  EXPECT_FALSE(presenter.IsOpen());
}

// Kept, the one image is the same memory from put to put and keeps what
// was drawn, and each put has reached the window once it returns.
TEST_F(X11Presenter, TheKeptImageHoldsItsPictureFromPutToPut) {
  Open(TImages::Kept);
  std::uint32_t* back = presenter.Back();
  ASSERT_NE(back, nullptr);
  Draw(back, presenter.Pitch(), 3);
  ASSERT_TRUE(presenter.Present(0, 0));
  EXPECT_TRUE(GrabWindow(server.Connection(), window) == Expected(3));
  EXPECT_EQ(presenter.Back(), back);
  back[0] = PixelOf(7, 0, 0);
  ASSERT_TRUE(presenter.Present(0, 0));
  std::vector<std::uint8_t> want = Expected(3);
  want[0] = static_cast<std::uint8_t>(PixelOf(7, 0, 0) >> 16);
  want[1] = static_cast<std::uint8_t>(PixelOf(7, 0, 0) >> 8);
  want[2] = static_cast<std::uint8_t>(PixelOf(7, 0, 0));
  EXPECT_TRUE(GrabWindow(server.Connection(), window) == want);
}

// Without MIT-SHM each picture goes whole through a pixmap, and the last one
// can be shown again, as an exposed window needs.
TEST_F(X11PresenterPlain, ADisplayWithoutSharedMemoryGetsEachPictureWholeThroughAPixmap) {
  for (TImages images : {TImages::InTurn, TImages::Kept}) {
    Open(images);
    EXPECT_EQ(presenter.PlainBecause(), "the display has no MIT-SHM");
    Display* dpy = server.Connection();
    for (int frame = 0; frame < 3; ++frame) {
      Draw(presenter.Back(), presenter.Pitch(), frame);
      ASSERT_TRUE(presenter.Present(0, 0));
      presenter.Finish();
      ASSERT_TRUE(GrabWindow(dpy, window) == Expected(frame)) << "frame " << frame;
    }
    XClearWindow(dpy, window);
    XSync(dpy, False);
    ASSERT_TRUE(presenter.Repeat(0, 0));
    presenter.Finish();
    EXPECT_TRUE(GrabWindow(dpy, window) == Expected(2));
  }
}
}  // namespace
