// The show on a real (virtual) X display: where its window opens and what it
// looks like to a window manager, that what it shows is exactly what the
// capture tool records, that it ends in order by itself, on a signal and
// on a close request, where its error report stands, and what it says of
// what it cannot use.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/live/XServer.h"
#include "tests/OwnPrograms.h"
#include "shell/Unit1.h"
#include "show/StageScript.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;
constexpr std::uint8_t kBackground = 240;  // the form's colour, grey 240
constexpr int kShowTicks = kClosingTick;
constexpr std::int64_t kTickNanos = std::int64_t{kTickMilliseconds} * 1'000'000;
// Generous: the sanitizer build is several times slower.
constexpr double kStartSeconds = 30;
constexpr double kWholeShowSeconds = 240;

using TFrame = std::vector<std::uint8_t>;

std::size_t Digest(const TFrame& f) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
}

// A closing picture smaller than the window, so the background shows to its
// right and below it.
void WriteEndPicture(const std::string& Path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 150, 24, SDL_PIXELFORMAT_BGR24);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 3;
      p[0] = static_cast<std::uint8_t>(x);  // blue
      p[1] = static_cast<std::uint8_t>(y);  // green
      p[2] = static_cast<std::uint8_t>(255 - x);
    }
  ASSERT_EQ(SDL_SaveBMP(s, Path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

// One show on its own X server, run from a directory holding only a closing
// picture: no music module, so nothing is heard.
class TLiveShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the live window is not tested";
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    WriteEndPicture(dir_ + "/" + kEndPictureFile);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Starts a server of this screen size and the show on it, its environment
  // changed further by Env; false (with a failure recorded) if either does
  // not come up.
  void Start(TXServer& X, int ScreenWidth, int ScreenHeight,
             const std::vector<std::string>& Env = {}) {
    std::string error;
    ASSERT_TRUE(X.Start(ScreenWidth, ScreenHeight, error)) << error;
    if (exe_.empty()) exe_ = CopyProgram(ORB_EXE, dir_);
    ASSERT_FALSE(exe_.empty());
    // The show writes its log only to a new file: the last run's goes.
    std::filesystem::remove(LogPath());
    std::vector<std::string> env = {"DISPLAY=" + X.Name(), "ORB_TICK_LOG=" + LogPath(),
                                    "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY",
                                    "SDL_VIDEODRIVER", "ORB_DATA_DIR"};
    env.insert(env.end(), Env.begin(), Env.end());
    ASSERT_TRUE(show_.Spawn(OwnProgram({exe_}), dir_, env, ErrPath()));
    window_ = FindMappedWindow(X.Connection(), "Form1", kStartSeconds);
    ASSERT_TRUE(window_.has_value()) << "no window \"Form1\" came up; the show said:\n"
                                     << ReadFile(ErrPath());
  }

  std::string LogPath() const { return dir_ + "/ticks.log"; }
  std::string ErrPath() const { return dir_ + "/stderr.txt"; }
  std::size_t TicksLogged() const { return ReadTickLog(LogPath()).Ticks.size(); }
  bool Within(double Seconds, const std::function<bool()>& Holds) {
    return HoldsWhileRunning(show_, Seconds, Holds);
  }

  std::string dir_;
  std::string exe_;  // the show, away from the build tree's data
  TChild show_;
  std::optional<Window> window_;
};

// The two ways the form's window reaches an X display: the server's shared
// memory, and a pixmap where the server has none to share.
struct TPathCase {
  const char* Name;
  std::vector<std::string> ServerArguments;
  const char* Note;  // what the tick log says of the way; null: nothing
};
const TPathCase kPaths[] = {
    {"shared_memory", {}, nullptr},
    {"pixmap", {"-extension", "MIT-SHM"}, "shown through a pixmap: the display has no MIT-SHM"},
};

class TLiveShowPath : public TLiveShow, public ::testing::WithParamInterface<TPathCase> {
 protected:
  void StartOnPath(TXServer& X, int ScreenWidth, int ScreenHeight) {
    X.ExtraArguments = GetParam().ServerArguments;
    Start(X, ScreenWidth, ScreenHeight);
  }
  // Once the show has ended or been stopped: the way it said it took.
  void ExpectTheWay() {
    const std::string log = ReadFile(LogPath());
    const std::string prefix = "\n# note shown through ";
    if (GetParam().Note == nullptr) {
      EXPECT_EQ(log.find(prefix), std::string::npos) << log.substr(0, 300);
    } else {
      EXPECT_NE(log.find(std::string("\n# note ") + GetParam().Note + "\n"), std::string::npos)
          << log.substr(0, 300);
    }
  }
};
INSTANTIATE_TEST_SUITE_P(Paths, TLiveShowPath, ::testing::ValuesIn(kPaths),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TScreenCase {
  int Width, Height;
  int Left, Top;
};

TEST_F(TLiveShow, OpensCentredUndecoratedAndFixedInSize) {
  const TScreenCase cases[] = {
      {1024, 768, 192, 144},
      {1025, 769, 192, 144},  // half pixels dropped
      {1280, 1024, 320, 272},
      {600, 400, 0, 0},  // smaller than the window: not off the top left
  };
  for (const TScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    TXServer x;
    TChild* show = &show_;
    Start(x, c.Width, c.Height);
    if (HasFatalFailure()) return;
    const TWindowFacts f = ReadWindowFacts(x.Connection(), *window_);
    EXPECT_EQ(f.Left, c.Left);
    EXPECT_EQ(f.Top, c.Top);
    EXPECT_EQ(f.Width, kWidth);
    EXPECT_EQ(f.Height, kHeight);
    EXPECT_EQ(f.Border, 0);
    EXPECT_TRUE(f.ChildOfRoot);
    // A normal top-level window that a window manager manages (and can ask
    // to close), told to draw no frame and not to let it be resized.
    EXPECT_FALSE(f.OverrideRedirect);
    ASSERT_TRUE(f.MotifDecorations.has_value()) << "no decoration hint";
    EXPECT_EQ(*f.MotifDecorations, 0u);
    EXPECT_EQ(f.MinWidth, kWidth);
    EXPECT_EQ(f.MinHeight, kHeight);
    EXPECT_EQ(f.MaxWidth, kWidth);
    EXPECT_EQ(f.MaxHeight, kHeight);
    show->Signal(SIGTERM);
    EXPECT_EQ(show->Wait(kStartSeconds), 0);
    show_ = TChild();
  }
}

// Every picture seen in the window during a whole show is one of the frames
// the capture tool records from the same files, or the bare background
// shown before the first tick; the closing picture is among them. The show
// then ends by itself, on its own schedule, in order.
TEST_P(TLiveShowPath, ShowsTheCapturedFramesAndEndsByItself) {
  TXServer x;
  StartOnPath(x, 1024, 768);
  if (HasFatalFailure()) return;

  std::map<std::size_t, TFrame> seen;  // by digest
  while (show_.Running()) {
    TFrame shot = GrabWindow(x.Connection(), *window_);
    if (shot.size() == kFrameBytes) seen.emplace(Digest(shot), std::move(shot));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(show_.Wait(0), 0) << ReadFile(ErrPath());
  ASSERT_GE(seen.size(), 10u) << "too few pictures seen to judge";

  std::map<std::size_t, int> matched;  // digest -> frame number, 0: background
  const TFrame background(kFrameBytes, kBackground);
  TFrame closing;
  int frames = 0;
  auto match = [&](const TFrame& f, int number) {
    const auto it = seen.find(Digest(f));
    if (it != seen.end() && it->second == f) matched.emplace(it->first, number);
  };
  match(background, 0);
  ASSERT_TRUE(ForEachCapturedFrame(ORB_CAPTURE_EXE, dir_, [&](const TFrame& f) {
    match(f, ++frames);
    closing = f;
  }));
  ASSERT_EQ(frames, kShowTicks);
  for (const auto& [digest, shot] : seen)
    EXPECT_TRUE(matched.count(digest)) << "a picture in the window that the capture never made";
  bool closingSeen = false;
  for (const auto& [digest, number] : matched) closingSeen |= number == kShowTicks;
  EXPECT_TRUE(closingSeen) << "the closing picture was never seen";
  ASSERT_EQ(closing.size(), kFrameBytes);
  EXPECT_EQ(closing[(479 * kWidth + 639) * 3], kBackground);  // beyond end.bmp

  // The ticks: on a 10 ms grid, never early, never overlapping, up to the
  // closing one; then the drain's polls; then the window layer went away.
  const TTickLog log = ReadTickLog(LogPath());
  ASSERT_EQ(log.Ticks.size(), std::size_t{kShowTicks});
  // The first tick that breaks each rule, 0 if none does.
  std::int64_t early = 0, offGrid = 0, notLater = 0, overlapping = 0, misnumbered = 0;
  auto first = [](std::int64_t& slot, const TTick& t) { if (slot == 0) slot = t.Number; };
  for (std::size_t k = 0; k < log.Ticks.size(); ++k) {
    const TTick& t = log.Ticks[k];
    if (t.Number != static_cast<std::int64_t>(k) + 1) first(misnumbered, t);
    if (t.Start < t.Due) first(early, t);
    if ((t.Due - log.Ticks[0].Due) % kTickNanos != 0) first(offGrid, t);
    if (k > 0 && t.Due <= log.Ticks[k - 1].Due) first(notLater, t);
    if (k > 0 && t.Start < log.Ticks[k - 1].End) first(overlapping, t);
  }
  EXPECT_EQ(misnumbered, 0);
  EXPECT_EQ(early, 0) << "started before it was due";
  EXPECT_EQ(offGrid, 0) << "due off the 10 ms grid";
  EXPECT_EQ(notLater, 0) << "due no later than the tick before";
  EXPECT_EQ(overlapping, 0) << "started before the tick before ended";
  EXPECT_GE(log.Ticks.back().Due - log.Ticks[0].Due, (kShowTicks - 1) * kTickNanos);
  EXPECT_TRUE(log.Closed);
  EXPECT_EQ(log.Polls, kClosingDrainPolls);
  EXPECT_GE(log.FirstPoll, log.Ticks.back().Start);
  ExpectTheWay();
}

// A closing picture that cannot be read: the error report comes up as a box
// titled with the program's name, centred over the window (no window manager
// places it here), and no tick runs while it is up. Once it is dismissed the
// show goes on with one tick, not a burst of the ticks that were missed, and
// then on its grid again.
TEST_F(TLiveShow, ReportsAnUnreadableClosingPictureAndGoesOn) {
  std::filesystem::remove(dir_ + "/" + kEndPictureFile);
  TXServer x;
  Start(x, 1024, 768);
  if (HasFatalFailure()) return;
  const std::optional<Window> box = FindMappedWindow(x.Connection(), "orb", kWholeShowSeconds);
  ASSERT_TRUE(box.has_value()) << "no error report came up; the show said:\n"
                               << ReadFile(ErrPath());
  const auto shown = std::chrono::steady_clock::now();
  const TWindowFacts show = ReadWindowFacts(x.Connection(), *window_);
  TWindowFacts facts;
  // Twice the distance between the centres: the halves of odd sizes round.
  auto offCentre = [&] {
    facts = ReadWindowFacts(x.Connection(), *box);
    return std::max(std::abs(2 * facts.Left + facts.Width - 2 * show.Left - show.Width),
                    std::abs(2 * facts.Top + facts.Height - 2 * show.Top - show.Height));
  };
  Within(kStartSeconds, [&] { return offCentre() <= 1; });
  EXPECT_LE(offCentre(), 1) << "the box stands at " << facts.Left << "," << facts.Top << " ("
                            << facts.Width << "x" << facts.Height << ")";
  constexpr auto kHeld = std::chrono::seconds(1);
  std::this_thread::sleep_until(shown + kHeld);
  ASSERT_TRUE(show_.Running());
  PressReturn(x.Connection(), *box);
  Within(kStartSeconds, [&] { return TicksLogged() >= std::size_t{kShowTicks + 2}; });
  show_.Signal(SIGTERM);
  EXPECT_EQ(show_.Wait(kStartSeconds), 0) << ReadFile(ErrPath());

  const TTickLog log = ReadTickLog(LogPath());
  ASSERT_GT(log.Ticks.size(), std::size_t{kShowTicks + 1}) << "the show did not go on";
  const TTick& failed = log.Ticks[kShowTicks - 1];
  const TTick& after = log.Ticks[kShowTicks];
  const TTick& next = log.Ticks[kShowTicks + 1];
  EXPECT_GE(after.Start - failed.Start, std::chrono::nanoseconds(kHeld).count())
      << "a tick ran while the box was up";
  EXPECT_GT(next.Due, after.Start) << "missed ticks were made up";
  EXPECT_EQ(log.Polls, 0) << "the drain ran";
  // Said on standard error as well, after the music's line (there is no
  // module here), with every folder the data was looked for in, since none
  // held it.
  const std::string here = std::filesystem::canonical(dir_).string();
  EXPECT_EQ(ReadFile(ErrPath()),
            std::string("orb: cannot play \"orbtune.xm\": no such file or directory\n") +
                "orb: Cannot open file \"" + kEndPictureFile +
                "\": no such file or directory (looked in \"" + here + "\", \"" + here +
                "/share/games/orb\", \"" + here + "/bin/data\")\n");
}

enum class TEndRequest { Term, Interrupt, CloseRequest, AltF4 };

// Each way of asking ends the show at once and in order: exit code 0, the
// window layer shut down, and the show not run to its end.
TEST_F(TLiveShow, EndsInOrderWhenAsked) {
  const std::pair<TEndRequest, const char*> cases[] = {
      {TEndRequest::Term, "SIGTERM"},
      {TEndRequest::Interrupt, "SIGINT"},
      {TEndRequest::CloseRequest, "window manager's close request"},
      {TEndRequest::AltF4, "Alt+F4"},
  };
  for (const auto& [request, name] : cases) {
    SCOPED_TRACE(name);
    TXServer x;
    Start(x, 1024, 768);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Within(kStartSeconds, [&] { return TicksLogged() > 0; })) << ReadFile(ErrPath());
    switch (request) {
      case TEndRequest::Term: show_.Signal(SIGTERM); break;
      case TEndRequest::Interrupt: show_.Signal(SIGINT); break;
      case TEndRequest::CloseRequest: SendCloseRequest(x.Connection(), *window_); break;
      case TEndRequest::AltF4: SendAltF4(x.Connection(), *window_); break;
    }
    EXPECT_EQ(show_.Wait(kWholeShowSeconds), 0) << ReadFile(ErrPath());
    const TTickLog log = ReadTickLog(LogPath());
    EXPECT_TRUE(log.Closed);
    EXPECT_GT(log.Ticks.size(), 0u);
    EXPECT_LT(log.Ticks.size(), std::size_t{kShowTicks}) << "the request was not heard";
    EXPECT_EQ(log.Polls, 0);
    show_ = TChild();
  }
}

// The picture is drawn in the window's own memory while it fills the window,
// or kept in 8 bits and turned into the server's shared image as it is shown.
// Resized from outside, the window gets a new surface or new images: the
// picture must be taken out of the old one first, shown cut or framed by
// the background, and drawn in the window again once the size is back.
TEST_P(TLiveShowPath, GoesOnDrawingThroughChangesOfSize) {
  TXServer x;
  StartOnPath(x, 1024, 768);
  if (HasFatalFailure()) return;
  Display* dpy = x.Connection();
  auto resize = [&](int w, int h) {
    XResizeWindow(dpy, *window_, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(dpy, False);
  };
  // The next picture that differs from Last, however late it comes.
  auto next = [&](const TFrame& Last) {
    TFrame shot = GrabWindow(dpy, *window_);
    Within(kStartSeconds, [&] { return (shot = GrabWindow(dpy, *window_)) != Last; });
    return shot;
  };
  const struct {
    int Width, Height;
  } sizes[] = {{700, 520}, {320, 200}, {kWidth, kHeight}, {kWidth + 1, kHeight}, {kWidth, kHeight}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
    resize(size.Width, size.Height);
    // Two pictures drawn since: the first may be the one the new size
    // brought.
    const TFrame a = next(GrabWindow(dpy, *window_));
    const TFrame b = next(a);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(size.Width) * size.Height * 3);
    EXPECT_NE(a, b) << "the picture stopped moving";
    if (size.Width > kWidth) {  // the column past the picture is the form's colour
      bool background = true;
      for (int y = 0; y < size.Height; ++y)
        background &= b[(static_cast<std::size_t>(y) * size.Width + kWidth) * 3] == kBackground;
      EXPECT_TRUE(background);
    }
    if (size.Height > kHeight) {  // and so is the row below it
      bool background = true;
      for (int x = 0; x < size.Width; ++x)
        background &= b[(static_cast<std::size_t>(kHeight) * size.Width + x) * 3] == kBackground;
      EXPECT_TRUE(background);
    }
  }
  show_.Signal(SIGTERM);
  EXPECT_EQ(show_.Wait(kStartSeconds), 0) << ReadFile(ErrPath());
  ExpectTheWay();
  show_ = TChild();
}

// What the show cannot use it says in one line on stderr, once, in its own
// words, and it goes on and ends in order: a music file it cannot play, a
// sound driver that does not exist, a tick log that cannot be written, that
// would spoil a file already there, that is a link, or whose reader goes.
// Where no sound device is to be had, the sound library's own lines are not
// heard.
TEST_F(TLiveShow, SaysInOneLineWhatItCannotUseAndGoesOn) {
  // A device that takes no byte, as /dev/full does, made in our own folder
  // where we may.
  std::string full = dir_ + "/full";
  if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) full = "/dev/full";
  const std::string tune = dir_ + "/orbtune.xm";
  const std::string picture = ReadFile(dir_ + "/end.bmp");
  int reader = -1;  // of the FIFO the log goes into
  auto copyTune = [&] { std::filesystem::copy_file(ORB_TUNE_FILE, tune); };
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    std::vector<std::string> Env;
    std::string Said;
    bool OrNothing = false;  // Said begins the one line, if any is said
    std::function<void()> Started = [] {};  // once the window is up
  };
  const TCase cases[] = {
      {"a music file that is no module", [&] { std::ofstream(tune) << "no module"; }, {},
       "orb: cannot play \"orbtune.xm\": not a module the player can read\n"},
      {"a sound driver that does not exist",
       [&] { std::filesystem::copy_file(ORB_TUNE_FILE, tune); }, {"SDL_AUDIODRIVER=nonsense"},
       "orb: no sound: Audio target 'nonsense' not available\n"},
      {"a tick log that takes no byte",
       [&] { std::filesystem::copy_file(ORB_TUNE_FILE, tune); }, {"ORB_TICK_LOG=" + full},
       "orb: cannot write the tick log \"" + full + "\": No space left on device\n"},
      {"ALSA, where there may be no sound card",
       [&] { std::filesystem::copy_file(ORB_TUNE_FILE, tune); }, {"SDL_AUDIODRIVER=alsa"},
       "orb: no sound: ", true},
      {"a tick log named after the closing picture", copyTune, {"ORB_TICK_LOG=end.bmp"},
       "orb: cannot write the tick log \"end.bmp\": it exists already, and the log is written "
       "only to a new file, a FIFO or a device such as a terminal\n"},
      {"a tick log through a symbolic link",
       [&] {
         copyTune();
         std::filesystem::create_symlink("made", dir_ + "/link");
       },
       {"ORB_TICK_LOG=link"},
       "orb: cannot write the tick log \"link\": it is a symbolic link, which the log does not "
       "follow\n"},
      {"a tick log into a FIFO whose reader goes",
       [&] {
         copyTune();
         ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
         reader = open((dir_ + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       {"ORB_TICK_LOG=fifo"}, "orb: cannot write the tick log \"fifo\": Broken pipe\n", false,
       [&] { close(reader); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(tune);
    c.Prepare();
    TXServer x;
    Start(x, 1024, 768, c.Env);
    if (HasFatalFailure()) return;
    c.Started();
    // Said, or for a line that may not come, under way; then a while longer,
    // in which it must not be said again.
    Within(kStartSeconds, [&] {
      return c.OrNothing ? TicksLogged() > 0 : ReadFile(ErrPath()).size() >= c.Said.size();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    show_.Signal(SIGTERM);
    EXPECT_EQ(show_.Wait(kStartSeconds), 0);
    EXPECT_EQ(ReadFile(dir_ + "/end.bmp"), picture) << "the closing picture was written over";
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/made")) << "the log went through the link";
    const std::string said = ReadFile(ErrPath());
    if (c.OrNothing) {
      EXPECT_TRUE(said.empty() || (said.rfind(c.Said, 0) == 0 &&
                                   said.find('\n') == said.size() - 1))
          << said;
    } else {
      EXPECT_EQ(said, c.Said);
    }
    show_ = TChild();
  }
}

// A display it cannot draw on at all (8 bits a pixel, which SDL makes no
// window surface for): one line saying why, exit 1 before the first tick,
// in every mode, where a whole show of nothing once ended with 0.
TEST(LiveCannotDraw, SaysWhyInOneLineAndFailsAtOnce) {
  if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(1024, 768, error, 8)) << error;
  for (const char* mode : {"", "--scale=1", "--fullscreen"}) {
    SCOPED_TRACE(*mode ? mode : "the form's window");
    std::vector<std::string> argv{ORB_EXE};
    if (*mode) argv.push_back(mode);
    std::filesystem::remove(dir + "/ticks.log");
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram(argv), dir,
                           {"DISPLAY=" + x.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                            "SDL_AUDIODRIVER=dummy", "ORB_TICK_LOG=" + dir + "/ticks.log"},
                           dir + "/stderr.txt"));
    EXPECT_EQ(show.Wait(kStartSeconds), 1);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"),
              "orb: cannot draw into the window: Unknown window pixel format\n");
    EXPECT_EQ(ReadTickLog(dir + "/ticks.log").Ticks.size(), 0u);
  }
  std::filesystem::remove_all(dir);
}

// Started with standard error closed, the show opens its display on
// another descriptor, so that what it says (here that there is no sound)
// cannot go into the display's connection; it runs and ends in order.
TEST_F(TLiveShow, RunsAndEndsInOrderWithStandardErrorClosed) {
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(1024, 768, error)) << error;
  exe_ = CopyProgram(ORB_EXE, dir_);
  ASSERT_FALSE(exe_.empty());
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$@\" 2>&-", "sh"};
  for (const std::string& a : OwnProgram({exe_})) argv.push_back(a);
  ASSERT_TRUE(show_.Spawn(argv, dir_,
                          {"DISPLAY=" + x.Name(), "SDL_AUDIODRIVER=nonsense", "WAYLAND_DISPLAY",
                           "SDL_VIDEODRIVER", "ORB_DATA_DIR", "ORB_TICK_LOG"},
                          ErrPath()));
  window_ = FindMappedWindow(x.Connection(), "Form1", kStartSeconds);
  ASSERT_TRUE(window_.has_value()) << "no window came up";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  show_.Signal(SIGTERM);
  EXPECT_EQ(show_.Wait(kStartSeconds), 0);
  show_ = TChild();
}

// With nowhere to show it, the show says so in one line and fails.
TEST(LiveNoDisplay, SaysSoInOneLineAndFails) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"no DISPLAY", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
      {"a display nobody serves", {"DISPLAY=:65533", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
  };
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  for (const auto& [name, env] : cases) {
    SCOPED_TRACE(name);
    TChild show;
    ASSERT_TRUE(show.Spawn(OwnProgram({ORB_EXE}), dir, env, dir + "/stderr.txt"));
    EXPECT_EQ(show.Wait(kStartSeconds), 1);
    const std::string said = ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("display"), std::string::npos) << said;
  }
  std::filesystem::remove_all(dir);
}
}  // namespace
