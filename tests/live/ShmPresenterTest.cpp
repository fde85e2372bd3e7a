// The shared-memory presenter on private Xvfb servers: every picture put
// reaches the window, from two images taken in turn; a server that is
// behind holds up no picture while an image is free; a window that goes
// away or a server without MIT-SHM leaves nothing waiting.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/vcl/ShmPresenter.h"
#include "tests/live/XServer.h"

namespace {
// Each test sends numbered pictures through a TShmPresenter and reads the window back over the
// test server's connection, so the comparison is with what the server shows. Draw and Expected
// both derive from PixelOf, one as 32-bit pixels and the other as packed bytes. A frame goes Back,
// Draw, Present, and Finish has to come before the window is grabbed or the completed count is
// read.
constexpr int kWidth = 640, kHeight = 480;

// A picture that differs from frame to frame everywhere.
std::uint32_t PixelOf(int Frame, int X, int Y) {
  // The per-frame steps of 40, 17 and 50 are not multiples of 256, so from one frame to the next
  // all three channels of a pixel change, and a stale or half-copied picture cannot match. Pixel
  // (0, 0) is 0x000000 in frame 0 and 0x281132 in frame 1.
  return static_cast<std::uint32_t>(((3 * X + 40 * Frame) & 0xFF) << 16 |
                                    ((Y + 17 * Frame) & 0xFF) << 8 | ((50 * Frame + X) & 0xFF));
}

void Draw(std::uint32_t* Pixels, int Pitch, int Frame) {
  // Pitch counts pixels, not bytes, because it indexes a 32-bit pointer.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) Pixels[y * Pitch + x] = PixelOf(Frame, x, y);
}

std::vector<std::uint8_t> Expected(int Frame) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = PixelOf(Frame, x, y);
      // Red, green, blue with no row padding, whatever the image's pitch: 640 * 480 * 3 = 921600
      // bytes.
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  return rgb;
}

class ShmPresenter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    std::string error;
    ASSERT_TRUE(server.Start(800, 600, error)) << error;
    Display* dpy = server.Connection();
    window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(dpy, window);
    // The presenter is given only the server's name, so the window must exist on the server before
    // Open uses its id.
    XSync(dpy, False);
  }
  TXServer server;
  Window window = 0;
};

TEST_F(ShmPresenter, EveryPictureReachesTheWindowFromTwoImagesInTurn) {
  TShmPresenter presenter;
  std::string why;
  ASSERT_TRUE(presenter.Open(server.Name().c_str(), window, kWidth, kHeight, why)) << why;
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
}

// With the server stopped, two pictures go out without an answer; the
// third needs an image the server still reads, and comes once it answers.
TEST_F(ShmPresenter, AServerBehindHoldsUpNoPictureWhileAnImageIsFree) {
  TShmPresenter presenter;
  std::string why;
  ASSERT_TRUE(presenter.Open(server.Name().c_str(), window, kWidth, kHeight, why)) << why;
  kill(server.Pid(), SIGSTOP);
  // On a thread of its own, so that a Present that blocks on the stopped server shows up as a
  // timeout and does not hang the test.
  auto two = std::async(std::launch::async, [&] {
    for (int frame = 0; frame < 2; ++frame) {
      Draw(presenter.Back(), presenter.Pitch(), frame);
      presenter.Present(0, 0);
    }
  });
  const bool sentWhileStopped = two.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The server must run again before the wait below, or a blocked thread would never end.
  kill(server.Pid(), SIGCONT);
  two.wait();
  EXPECT_TRUE(sentWhileStopped) << "a picture waited for the server";
  Draw(presenter.Back(), presenter.Pitch(), 2);
  presenter.Present(0, 0);
  presenter.Finish();
  EXPECT_EQ(presenter.Completed(), 3);
  EXPECT_TRUE(GrabWindow(server.Connection(), window) == Expected(2));
}

TEST_F(ShmPresenter, AWindowThatGoesAwayLeavesNothingWaiting) {
  TShmPresenter presenter;
  std::string why;
  ASSERT_TRUE(presenter.Open(server.Name().c_str(), window, kWidth, kHeight, why)) << why;
  XDestroyWindow(server.Connection(), window);
  XSync(server.Connection(), False);
  // Four pictures with two images: each image has to become free again although its window is
  // gone.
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

TEST(ShmPresenterRefusal, ADisplayWithoutSharedMemoryIsRefusedWithItsReason) {
  if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  TXServer server;
  // Set before Start, since the extension is switched off on the server's command line.
  server.ExtraArguments = {"-extension", "MIT-SHM"};
  std::string error;
  ASSERT_TRUE(server.Start(800, 600, error)) << error;
  Display* dpy = server.Connection();
  const Window window =
      XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, 0, 0, 0);
  XSync(dpy, False);
  TShmPresenter presenter;
  std::string why;
  EXPECT_FALSE(presenter.Open(server.Name().c_str(), window, kWidth, kHeight, why));
  EXPECT_EQ(why, "the display has no MIT-SHM");
  EXPECT_FALSE(presenter.IsOpen());
  EXPECT_EQ(presenter.Back(), nullptr);
}
}  // namespace
