/*
 * Checks the music layer from the module file it loads to the samples that come out. In offline
 * mode a test pulls the sound itself through Render, so what it hears does not depend on timing;
 * in device mode a thread of the sound output pushes buffers through a tap into a TapRecord, which
 * the test polls. The layer is state shared by the whole process, so each test picks the output
 * before startup. The calls then run startup, init, background play, load, play, and are undone by
 * stop, free, stop background play, close.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/music/TestModules.h"
#include "platform/midas/Midas.h"
#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "shell/Unit1.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"
#include "shell/Program.h"
#include "tests/music/ShowMusicCalls.h"
#include "tests/TestDirs.h"

namespace {
// Counted in frames, as Render takes them; a block holds kBlock * kMusicChannels values.
constexpr std::size_t kBlock = kMusicRate / 100;  // 10 ms

std::string FreshDir(const std::string& name) {
  return FreshTestDir("orb-music", name).string();
}

// An empty list counts as silent, since no value in it is loud.
bool Silent(const std::vector<std::int16_t>& s) {
  for (std::int16_t v : s)
    if (v != 0) return false;
  return true;
}

// Counted in single values, not frames, so it compares directly with a vector's size.
constexpr std::size_t kKeptValues = kMusicRate * kMusicChannels;  // a second

// Appends what of the Count values follows the first loud one of all those
// kept, up to kKeptValues.
void KeepFromFirstLoud(std::vector<std::int16_t>& Kept, const std::int16_t* Values,
                       std::size_t Count) {
  // An empty Kept means nothing loud has come yet, so leading zeros are dropped; after that, zeros
  // within the music are kept. Values 0 0 5 0 7 put into an empty Kept leave 5 0 7. A block of
  // zeros alone leaves Kept empty, and the next call goes on looking.
  std::size_t k = 0;
  if (Kept.empty())
    while (k < Count && Values[k] == 0) ++k;
  for (; k < Count && Kept.size() < kKeptValues; ++k) Kept.push_back(Values[k]);
}

std::vector<std::int16_t> Render(std::size_t frames) {
  // Filled with 1, not 0, so a render that leaves the buffer untouched counts as sound and fails
  // the checks for silence.
  std::vector<std::int16_t> s(frames * kMusicChannels, 1);
  MidasRenderOffline(s.data(), frames);
  return s;
}

// Brings the layer up offline and ready to play before each test, and takes it down in the reverse
// order, so a test body handles modules alone.
struct OfflineLayer : ::testing::Test {
  void SetUp() override {
    SetMidasOutput(TMidasOutput::Offline);
    MIDASstartup();
    MIDASinit();
    MIDASstartBackgroundPlay(0);
  }
  void TearDown() override {
    MIDASstopBackgroundPlay();
    MIDASclose();
  }
};

// One file to try: make puts it at the given path, or leaves the path empty for the missing file,
// and why is the reason expected on stderr.
struct FileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* why;  // null: the module plays
};

// The program's own name begins the line that says why a module cannot play.
constexpr const char* kProgramName = "test_music";

// A refused file gives the module handle 0, which is then passed on through play, stop and free.
// Each of these must answer 0 and leave the output silent, so a caller may run the whole sequence
// without checking the load.
TEST_F(OfflineLayer, OnlyACompleteModuleLoadsAndEveryCallTakesTheZeroHandle) {
  const auto xm = MakeTestXm();
  const std::vector<FileCase> cases = {
      {"xm", [&](const std::string& p) { WriteBytes(p, xm); }, nullptr},
      {"mod", [](const std::string& p) { WriteBytes(p, MakeTestMod(4)); }, nullptr},
      {"missing", [](const std::string&) {}, "no such file or directory"},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "is a directory"},
      {"empty", [](const std::string& p) { WriteBytes(p, {}); }, "empty file"},
      {"truncated sample data",
       [&](const std::string& p) { WriteBytes(p, {xm.begin(), xm.end() - 2}); },
       "not a complete Extended Module"},
      {"truncated header",
       [&](const std::string& p) { WriteBytes(p, {xm.begin(), xm.begin() + 100}); },
       "not a complete Extended Module"},
      {"garbage",
       [](const std::string& p) { WriteBytes(p, std::vector<std::uint8_t>(5000, 'x')); },
       "not a module the player can read"},
      {"huge", [](const std::string& p) {
         WriteBytes(p, MakeTestXm());
         // The file starts with a whole module and is stretched to 65 MiB, so its size is what
         // gets it refused, not its contents.
         ASSERT_EQ(truncate(p.c_str(), off_t{65} << 20), 0);  // sparse: cheap
       }, "file too large"},
#if !defined(_WIN32)
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
#endif
  };
  const std::string dir = FreshDir("files");
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The MOD case is named .xm as well and must still play, so the contents decide the format and
    // not the name.
    const std::string path = dir + "/" + c.name + ".xm";
    c.make(path);
    const bool plays = c.why == nullptr;
    ::testing::internal::CaptureStderr();
    const MIDASmodule module = MIDASloadModule(path.c_str());
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The whole text is compared: a good module must print nothing, a bad one exactly one line.
    EXPECT_EQ(said, plays ? std::string()
                          : std::string(kProgramName) + ": cannot play \"" + path + "\": " +
                                c.why + "\n");
    const MIDASmodulePlayHandle play = MIDASplayModule(module, 1);
    EXPECT_EQ(module != 0, plays);
    EXPECT_EQ(play != 0, plays);
    // 100 ms is enough to hear a good module, because the test modules sound their note on the
    // first row.
    EXPECT_EQ(Silent(Render(kBlock * 10)), !plays);
    EXPECT_EQ(MIDASstopModule(play) != 0, plays);
    EXPECT_TRUE(Silent(Render(kBlock)));
    EXPECT_EQ(MIDASfreeModule(module) != 0, plays);
  }
}

TEST_F(OfflineLayer, ALoopedModuleShorterThanTheShowPlaysWithoutAGap) {
  struct LoopCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MIDASBOOL loop;
  };
  const std::vector<LoopCase> cases = {
      {"mod of four rows", MakeTestMod(4), 1},
      {"xm of four rows", MakeTestXm(), 1},
      {"mod of four rows, once", MakeTestMod(4), 0},
  };
  const std::string dir = FreshDir("loop");
  constexpr int kBlocks = 1200;  // 12 s, longer than the show's frames
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/tune.xm";
    WriteBytes(path, c.bytes);
    const MIDASmodule module = MIDASloadModule(path.c_str());
    const MIDASmodulePlayHandle play = MIDASplayModule(module, c.loop);
    // Without this the play-once case would pass for a module that never started, since its blocks
    // would all be silent.
    ASSERT_NE(play, 0u);
    // Counts whole blocks of silence, so a gap at the loop's seam shows once it fills a 10 ms
    // block. Four rows last 0.48 s, so 12 s crosses that seam about 25 times. Played once, the
    // song fills about 48 of the 1200 blocks, and the limit of 1140 silent ones leaves 12 blocks
    // to spare.
    int silentBlocks = 0;
    for (int b = 0; b < kBlocks; ++b) silentBlocks += Silent(Render(kBlock));
    if (c.loop)
      EXPECT_EQ(silentBlocks, 0);
    else  // the song is 0.48 s: played once, the rest is silence
      EXPECT_GE(silentBlocks, kBlocks - 60);
    MIDASstopModule(play);
    MIDASfreeModule(module);
  }
}

// The show as the program runs it, for a few ticks: the calls, their
// arguments and their order, and when they come.
TEST(MusicCalls, TheShowStartsTheMusicBeforeItsFirstFrameAndStopsItAfterHidingTheWindow) {
  const std::string dir = FreshDir("show");
  WriteBytes(dir + "/orbtune.xm", MakeTestXm());
  SetMidasOutput(TMidasOutput::Offline);
  // Drops calls logged earlier in the process, since the log is compared whole at the end.
  ClearMidasCallLog();
  THeadlessBackend backend;
  backend.TickLimit = 3;
  std::size_t callsAtFirstPaint = 0;
  bool soundAtFirstPaint = false;
  // Tick 0 is the first frame. By then the five starting calls, from MIDASstartup to
  // MIDASplayModule, must be in the log, and 50 ms rendered on the spot must hold sound.
  backend.OnPaint = [&](const std::uint32_t*, int, int, std::int64_t tick) {
    if (tick != 0) return;
    callsAtFirstPaint = MidasCallLog().size();
    soundAtFirstPaint = !Silent(Render(kBlock * 5));
  };
  // Starts as true, so the check below also fails if the stop hook never runs.
  bool shownAtStop = true;
  SetMidasStopHook([&] { shownAtStop = backend.Shown(); });
  const auto home = std::filesystem::current_path();
  // The expected log has the bare name orbtune.xm, so the show must run with this directory as the
  // current one. The old one is put back before the checks.
  std::filesystem::current_path(dir);
  const int code = RunProgram(backend, OrbProgram);
  std::filesystem::current_path(home);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(callsAtFirstPaint, 5u);
  EXPECT_TRUE(soundAtFirstPaint);
  EXPECT_FALSE(shownAtStop);
  EXPECT_EQ(MidasCallLog(), kShowMusicCalls);
}

// What the device's thread hands to the sound output, seen through the tap.
// The first second of sound from the first loud value on is kept.
struct TapRecord {
  // Guards the counts and the sound, which the device's thread writes in Add while the test's
  // thread reads them.
  std::mutex lock;
  long buffers = 0;
  long loudBuffers = 0;
  std::vector<std::int16_t> sound;
  void Add(const std::int16_t* s, std::size_t frames) {
    bool loud = false;
    // The caller's buffer is scanned before the lock is taken, so the reader is not held up by the
    // scan.
    for (std::size_t k = 0; k < frames * kMusicChannels; ++k) loud = loud || s[k] != 0;
    std::lock_guard<std::mutex> g(lock);
    ++buffers;
    loudBuffers += loud;
    KeepFromFirstLoud(sound, s, frames * kMusicChannels);
  }
  // Both counts are read under one lock, so they belong to the same moment.
  std::pair<long, long> Get() {
    std::lock_guard<std::mutex> g(lock);
    return {buffers, loudBuffers};
  }
  // Returns a copy, since Add may go on growing the vector once the lock is released.
  std::vector<std::int16_t> Sound() {
    std::lock_guard<std::mutex> g(lock);
    return sound;
  }
  // Waits (up to a generous limit) until Done holds.
  bool WaitFor(const std::function<bool(long, long)>& Done) {
    // 1000 rounds of 10 ms make about ten seconds.
    for (int n = 0; n < 1000; ++n) {
      const auto [b, l] = Get();
      // The lock is free again here, so Done may call Sound(), which takes it; std::mutex cannot
      // be locked twice by one thread.
      if (Done(b, l)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST(MusicDevice, SoundReachesTheDeviceWhilePlayingAndNothingAfterTheStopSequence) {
#if defined(_WIN32)
  _putenv_s("SDL_AUDIODRIVER", "dummy");
#else
  setenv("SDL_AUDIODRIVER", "dummy", 1);
#endif
  const std::string dir = FreshDir("device");
  WriteBytes(dir + "/tune.xm", MakeTestMod(4));
  TapRecord tap;
  SetMidasDevice(&kSdlMidasDevice);
  SetMidasOutput(TMidasOutput::Device);
  MIDASstartup();
  MIDASinit();
  if (!MidasDeviceOpen()) {
    MIDASclose();
    GTEST_SKIP() << "no SDL dummy audio driver";
  }
  // Set before the module plays, so the first loud value is caught; the comparison at the end
  // starts from it.
  SetMidasDeviceTap([&](const std::int16_t* s, std::size_t n) { tap.Add(s, n); });
  MIDASstartBackgroundPlay(0);
  const MIDASmodule module = MIDASloadModule((dir + "/tune.xm").c_str());
  const MIDASmodulePlayHandle play = MIDASplayModule(module, 1);
  // Waits for the full second as well as for loud buffers, because the offline render is compared
  // with all of it.
  EXPECT_TRUE(tap.WaitFor([&](long, long loud) {
    return loud >= 3 && tap.Sound().size() == kKeptValues;
  }));

  MIDASstopModule(play);
  const auto [buffersAtStop, loudAtStop] = tap.Get();
  // Three more buffers must arrive after the stop; otherwise the next check could pass merely
  // because the device had handed over nothing.
  EXPECT_TRUE(tap.WaitFor([&](long b, long) { return b >= buffersAtStop + 3; }));
  EXPECT_EQ(tap.Get().second, loudAtStop) << "sound after the module was stopped";

  MIDASfreeModule(module);
  MIDASstopBackgroundPlay();
  // Stopping background play is what must close the device, so this is checked before MIDASclose.
  EXPECT_FALSE(MidasDeviceOpen());
  const long buffersAtClose = tap.Get().first;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(tap.Get().first, buffersAtClose) << "the device thread still runs";
  MIDASclose();

  // The device's buffers are cut otherwise than the capture's 10 ms ticks;
  // the sound must be the same, value for value.
  SetMidasOutput(TMidasOutput::Offline);
  MIDASstartup();
  MIDASinit();
  MIDASstartBackgroundPlay(0);
  const MIDASmodule again = MIDASloadModule((dir + "/tune.xm").c_str());
  const MIDASmodulePlayHandle replay = MIDASplayModule(again, 1);
  std::vector<std::int16_t> offline;
  // Takes the same stretch as the tap did: from the first loud value, cut at kKeptValues even in
  // the middle of a block. Silence ahead of the music, which may differ in length between the two,
  // thus does not shift the comparison.
  while (offline.size() < kKeptValues) {
    const std::vector<std::int16_t> block = Render(kBlock);
    KeepFromFirstLoud(offline, block.data(), block.size());
  }
  MIDASstopModule(replay);
  MIDASfreeModule(again);
  MIDASstopBackgroundPlay();
  MIDASclose();
  EXPECT_TRUE(tap.Sound() == offline) << "the device's sound is not the offline render's";
}

// The music through the system's own sound output, not SDL's stand-in: the
// device opens, its thread runs, and what it is handed is the music. The
// tests point ALSA at its null device, which wine's sound output (under
// wine) and SDL's ALSA driver (on Linux) then play into.
TEST(MusicOutput, TheMusicPlaysThroughTheSystemsSoundOutput) {
  const std::string dir = FreshDir("output");
  WriteBytes(dir + "/tune.xm", MakeTestMod(4));
  TapRecord tap;
  SetMidasOutput(TMidasOutput::Device);
  SetMidasDevice(&kSdlMidasDevice);
  MIDASstartup();
  MIDASinit();
  // A missing output is a failure here, whereas the dummy driver's test is skipped.
  ASSERT_TRUE(MidasDeviceOpen()) << "no sound output was opened";
  SetMidasDeviceTap([&](const std::int16_t* s, std::size_t n) { tap.Add(s, n); });
  MIDASstartBackgroundPlay(0);
  const MIDASmodule module = MIDASloadModule((dir + "/tune.xm").c_str());
  const MIDASmodulePlayHandle play = MIDASplayModule(module, 1);
  EXPECT_TRUE(tap.WaitFor([](long, long loud) { return loud >= 20; }))
      << tap.Get().second << " buffers of music reached the output";
  MIDASstopModule(play);
  MIDASfreeModule(module);
  MIDASstopBackgroundPlay();
  MIDASclose();
}
}  // namespace
