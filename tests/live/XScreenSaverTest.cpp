// The hack under the real xscreensaver daemon, where it is installed: run
// as an unprivileged user with a home of its own on a private Xvfb, told to
// blank the screen, the daemon runs the show with --root in its window,
// which the show fills with the picture centred on black and leaves mapped
// at the screen's size; told to unblank, the daemon ends the hack, which
// goes in order, and reports nothing of it as a crash.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's None is a macro.
#include <X11/Xutil.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "show/StageScript.h"
#include "tests/OwnPrograms.h"
#include "tests/live/XServer.h"

namespace {
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
constexpr int kScreenW = 1024, kScreenH = 768, kWidth = 640, kHeight = 480;
constexpr double kWaitSeconds = 30;

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

std::string OnPath(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(at, end - at)) / Name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

class XScreenSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    daemon_ = OnPath("xscreensaver");
    command_ = OnPath("xscreensaver-command");
    if (daemon_.empty() || command_.empty())
      GTEST_SKIP() << "xscreensaver is not installed: the hack is not tried under its daemon";
    // As root the daemon runs as nobody: a screen saver is the user's.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      setpriv_ = OnPath("setpriv");
      if (nobody == nullptr || setpriv_.empty())
        GTEST_SKIP() << "running as root, with no user nobody or no setpriv to run the daemon as";
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
    }
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(ORB_TUNE_FILE, dir_ + "/orbtune.xm");
    fs::copy_file(ORB_END_FILE, dir_ + "/" + kEndPictureFile);
    exe_ = CopyProgram(ORB_EXE, dir_);
    ASSERT_FALSE(exe_.empty());
    home_ = dir_ + "/home";
    fs::create_directory(home_);
    // One hack, never cycled, no lock, no fading: as xscreensaver-settings
    // writes the file, the hack's line as the README gives it (behind the
    // emulator, for a build for another processor).
    std::string hack;
    for (const std::string& word : OwnProgram({exe_, "--root"})) hack += word + " ";
    std::ofstream(home_ + "/.xscreensaver")
        << "timeout:\t0:30:00\ncycle:\t\t0:00:00\nlock:\t\tFalse\nmode:\t\tone\nselected:\t0\n"
           "splash:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\ndpmsEnabled:\tFalse\n"
           "programs:\t\t\t\t\t\t\t      \\\n      "
        << hack << " \\n\\\n\n";
    if (geteuid() == 0) {
      ASSERT_EQ(chown(home_.c_str(), uid_, gid_), 0);
      ASSERT_EQ(chown((home_ + "/.xscreensaver").c_str(), uid_, gid_), 0);
    }
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Argv as the user the daemon runs as.
  std::vector<std::string> AsUser(std::vector<std::string> Argv) const {
    if (setpriv_.empty()) return Argv;
    Argv.insert(Argv.begin(), {setpriv_, "--reuid=" + std::to_string(uid_),
                               "--regid=" + std::to_string(gid_), "--clear-groups", "--"});
    return Argv;
  }
  std::vector<std::string> Env(const TXServer& X) const {
    return {"DISPLAY=" + X.Name(), "HOME=" + home_, "ORB_DATA_DIR=" + dir_,
            "ORB_TICK_LOG=" + home_ + "/ticks.log", "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY",
            "XSCREENSAVER_WINDOW", "SDL_VIDEODRIVER"};
  }
  // xscreensaver-command, until the daemon answers.
  bool Command(const TXServer& X, const std::string& What) {
    const auto start = TClock::now();
    do {
      TChild c;
      if (c.Spawn(AsUser({command_, What}), home_, Env(X), dir_ + "/command.txt") &&
          c.Wait(kWaitSeconds) == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (SecondsSince(start) < kWaitSeconds);
    return false;
  }

  std::string daemon_, command_, setpriv_, dir_, home_, exe_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(XScreenSaver, RunsTheHackInItsWindowAndEndsItWithoutACrash) {
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(kScreenW, kScreenH, error)) << error;
  const std::string log = dir_ + "/xscreensaver.txt";
  TChild daemon;
  ASSERT_TRUE(daemon.Spawn(AsUser({daemon_, "-no-splash", "-verbose"}), home_, Env(x), log));
  ASSERT_TRUE(Command(x, "-activate")) << ReadFile(log);

  // The daemon says which window it runs the hack on.
  const std::regex forked("forked \"[^\"]*/orb --root\" in pid [0-9]+ on window (0x[0-9a-f]+)");
  std::smatch m;
  const auto start = TClock::now();
  std::string said;
  while (!std::regex_search(said = ReadFile(log), m, forked)) {
    ASSERT_LT(SecondsSince(start), kWaitSeconds) << "the daemon ran no hack:\n" << said;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const Window saver = std::stoul(m[1].str(), nullptr, 16);

  // The picture, centred on black, with something drawn in it.
  Display* dpy = x.Connection();
  const int left = (kScreenW - kWidth) / 2, top = (kScreenH - kHeight) / 2;
  bool drawn = false;
  while (!drawn && SecondsSince(start) < kWaitSeconds) {
    const std::vector<std::uint8_t> shot = GrabWindow(dpy, saver);
    bool black = shot.size() == std::size_t{3} * kScreenW * kScreenH;
    for (int y = 0; black && y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        const std::uint8_t* p = &shot[(static_cast<std::size_t>(y) * kScreenW + x) * 3];
        const bool lit = p[0] || p[1] || p[2];
        const bool inside = x >= left && y >= top && x < left + kWidth && y < top + kHeight;
        if (!inside && lit) black = false;
        drawn |= inside && lit;
      }
    drawn &= black;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(drawn) << "no picture of the show centred on black in the saver's window";
  const TWindowFacts f = ReadWindowFacts(dpy, saver);
  EXPECT_TRUE(f.Viewable);
  EXPECT_EQ(f.Width, kScreenW);
  EXPECT_EQ(f.Height, kScreenH);

  // Half a second of the show's ticks first.
  while (ReadTickLog(home_ + "/ticks.log").Ticks.size() < 50) {
    ASSERT_LT(SecondsSince(start), kWaitSeconds) << "the hack made no ticks";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Command(x, "-deactivate")) << ReadFile(log);
  const auto asked = TClock::now();
  while (ReadFile(home_ + "/ticks.log").find("# polls") == std::string::npos) {
    ASSERT_LT(SecondsSince(asked), kWaitSeconds) << "the hack did not end in order";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Command(x, "-exit");
  daemon.Wait(kWaitSeconds);
  said = ReadFile(log);
  EXPECT_EQ(said.find("crashed"), std::string::npos) << said;
  EXPECT_EQ(said.find("abnormally"), std::string::npos) << said;
}
}  // namespace
