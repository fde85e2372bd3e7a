// The capture tool as a user runs it: a process with arguments, a data
// directory, and the files and exit code it leaves.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/core/KnownFrames.h"
#include "tests/music/TestModules.h"
#include "tests/capture/CaptureRun.h"
#include "shell/Unit1.h"
#include "platform/os/LittleEndian.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kShowFrames = kClosingTick;
// The default linger: the closing picture held as long as the show holds it, 4 s.
constexpr std::int64_t kLinger = 400;

bool OnlyZeros(const std::uint8_t* p, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (p[k] != 0) return false;
  return true;
}

struct SoundCase {
  const char* name;
  std::function<void(const std::string& dir)> module;
  std::vector<std::string> args;
  std::int64_t frames;      // raw frames
  std::int64_t soundTicks;  // 10 ms stretches of sound in the WAV
  bool loud;
  const char* report = nullptr;  // why the module cannot be played, on stderr
};

TEST(Capture, PictureAndSoundLengthsFollowTheTicksWhateverTheModule) {
  auto good = [](const std::string& d) { WriteBytes(d + "/orbtune.xm", MakeTestMod(4)); };
  const std::vector<SoundCase> cases = {
      {"short module, whole show", good, {}, kShowFrames, kShowFrames + kLinger, true},
      {"short module, 100 ticks", good, {"--ticks", "100"}, 100, 101, true},
      {"short module, half a second's linger", good, {"--linger", "0.5"}, kShowFrames,
       kShowFrames + 50, true},
      {"missing module", [](const std::string&) {}, {}, kShowFrames, kShowFrames + kLinger, false,
       "no such file or directory"},
      {"garbage module",
       [](const std::string& d) { std::ofstream(d + "/orbtune.xm") << "not a module"; }, {},
       kShowFrames, kShowFrames + kLinger, false, "not a module the player can read"},
      {"truncated module",
       [](const std::string& d) {
         const auto xm = MakeTestXm();
         WriteBytes(d + "/orbtune.xm", {xm.begin(), xm.end() - 40});
       },
       {}, kShowFrames, kShowFrames + kLinger, false, "not a complete Extended Module"},
      {"directory for a module",
       [](const std::string& d) { fs::create_directory(d + "/orbtune.xm"); }, {}, kShowFrames,
       kShowFrames + kLinger, false, "is a directory"},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("sound");
    WriteEndBmp(dir);
    c.module(dir);
    const std::string wav = dir + "/music.wav";
    std::vector<std::string> args = {"--dir", dir, "--raw", "-", "--wav", wav};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Capture(args);
    // A sound asked for with no music to make it is written, said to be
    // silence, and fails the run.
    EXPECT_EQ(r.exitCode, c.loud ? 0 : 1) << r.err;
    EXPECT_EQ(r.err.find(" s of silence in ") != std::string::npos, !c.loud) << r.err;
    EXPECT_EQ(r.err.find("; no music could be played") != std::string::npos, !c.loud) << r.err;
    EXPECT_EQ(r.stdoutBytes, c.frames * kFrameBytes);
    const std::string said = std::string("orb-capture: cannot play \"orbtune.xm\": ") +
                             (c.report != nullptr ? c.report : "");
    EXPECT_EQ(r.err.find(said) != std::string::npos, c.report != nullptr) << r.err;
    const auto bytes = ReadAll(wav);
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()),
              kWavHeader + c.soundTicks * kSoundBytesPerTick);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(OnlyZeros(bytes.data() + kWavHeader, bytes.size() - kWavHeader), !c.loud);
    if (c.loud) {  // still looping in the capture's last 10 ms
      EXPECT_FALSE(OnlyZeros(bytes.data() + bytes.size() - kSoundBytesPerTick,
                             kSoundBytesPerTick));
    }
  }
}

struct FailCase {
  const char* name;
  std::function<std::vector<std::string>(const std::string& dir)> args;
  std::optional<std::string> path;  // PATH for the run
  const char* message;
  std::vector<std::string> env = {};
};

TEST(Capture, AFailedOutputIsReportedAndLeavesNoFileBehind) {
#if defined(_WIN32)
  // The stand-in encoder, told to fail as soon as it starts.
  const std::string fake = ORB_STAND_IN_DIR;
  const std::vector<std::string> failing = {"ORB_STAND_IN_EXIT=3"};
#else
  const std::string fake = FreshDir("fakebin");
  {
    std::ofstream(fake + "/ffmpeg") << "#!/bin/sh\necho 'encoder broke' >&2\nexit 3\n";
    fs::permissions(fake + "/ffmpeg", fs::perms::owner_all);
  }
  const std::vector<std::string> failing;
#endif
  const std::string empty = FreshDir("emptybin");
  const std::vector<FailCase> cases = {
      {"no ffmpeg", [](const std::string& d) { return std::vector<std::string>{"--video", d + "/v.mp4"}; },
       empty, "ffmpeg"},
      {"ffmpeg fails", [](const std::string& d) { return std::vector<std::string>{"--video", d + "/v.mp4"}; },
       fake, "ffmpeg", failing},
      {"wav in a missing folder",
       [](const std::string& d) { return std::vector<std::string>{"--wav", d + "/none/m.wav"}; }, {},
       "none/m.wav"},
      {"video in a missing folder",
       [](const std::string& d) { return std::vector<std::string>{"--video", d + "/none/v.mp4"}; }, {},
       "none/v.mp4"},
      {"wav onto a folder",
       [](const std::string& d) {
         fs::create_directory(d + "/taken.wav");
         return std::vector<std::string>{"--wav", d + "/taken.wav"};
       },
       {}, "taken.wav"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("fail");
    WriteEndBmp(dir);
    TCaptureCall call;
    call.Args = c.args(dir);
    call.Args.insert(call.Args.end(), {"--dir", dir, "--ticks", "20"});
    call.Path = c.path;
    call.Env = c.env;
    const auto before = Leftovers(dir);
    const ToolRun r = RunCapture(call);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Leftovers(dir), before);
  }
}

// Every frame of the show up to the closing picture, byte for byte, as the
// show drew them when the known frames were taken (tests/core/KnownFrames.h):
// any change to a pass that moves one pixel shows here, on the first tick it
// moves. The shapes are worked in long double and cut to whole pixels:
// x86-64's 80-bit format and aarch64's 128-bit one give the very same frames.
TEST(Capture, TheWholeShowsFramesAreTheKnownOnes) {
  const std::string dir = FreshDir("golden");  // no data: no music, no closing picture
  const ToolRun r =
      Capture({"--dir", dir, "--raw", "-", "--ticks", std::to_string(kKnownTicks)}, {}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.stdoutBytes, kKnownTicks * kFrameBytes);
  ASSERT_EQ(r.frameDigests.size(), static_cast<std::size_t>(kKnownTicks));
  for (int tick = 1; tick <= kKnownTicks; ++tick) {
    if (r.frameDigests[tick - 1] == kKnownFrames[tick - 1].Picture) continue;
    int after = 0;
    for (int later = tick + 1; later <= kKnownTicks; ++later)
      after += r.frameDigests[later - 1] != kKnownFrames[later - 1].Picture;
    ADD_FAILURE() << "the frame of tick " << tick << " is not the known one, and " << after
                  << " of the " << kKnownTicks - tick << " frames after it differ"
                  << " (WholeShow.EveryFrameIsTheKnownOne says what differs in it)";
    break;
  }
}

// A clip: the raw frames of its ticks as the whole show has them, and the
// sound of those ticks. Seconds round to the nearest tick, and a time ends
// before its own tick; --to past the end ends there.
TEST(Capture, AClipRecordsItsTicksAsTheWholeShowHasThem) {
  const std::string data = DataDir();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int first, last;  // ticks
  } cases[] = {
      {"ticks", {"--from", "3", "--to", "40"}, 3, 40},
      {"from the start", {"--from", "0", "--to", "5"}, 0, 5},
      {"seconds", {"--from", "0.015s", "--to", "0.044s"}, 2, 3},
      {"to past the end of --ticks", {"--ticks", "12", "--from", "10", "--to", "99"}, 10, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("clip");
    std::vector<std::string> args = {"--dir", data, "--raw", "-", "--wav", dir + "/clip.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Capture(args, {}, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No raw frame for tick 0, the window before the first.
    const int rawFirst = std::max(c.first, 1);
    ASSERT_EQ(r.frameDigests.size(), static_cast<std::size_t>(c.last - rawFirst + 1));
    for (int tick = rawFirst; tick <= c.last; ++tick)
      EXPECT_EQ(r.frameDigests[tick - rawFirst], kKnownFrames[tick - 1].Picture) << "tick " << tick;
    const std::int64_t wavBytes = kWavHeader + (c.last - c.first + 1) * kSoundBytesPerTick;
    EXPECT_EQ(static_cast<std::int64_t>(ReadAll(dir + "/clip.wav").size()), wavBytes);
    // The summary: each output's size and bit rate.
    const double seconds = (c.last - c.first + 1) / 100.0;
    char said[160];
    std::snprintf(said, sizeof said,
                  ": %d raw frames in %.2f MB at 737.3 Mbit/s, %.2f s of sound in %.1f kB at "
                  "%.0f kbit/s",
                  c.last - rawFirst + 1, (c.last - rawFirst + 1) * kFrameBytes / 1e6, seconds,
                  wavBytes / 1e3, wavBytes * 8 / seconds / 1e3);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err << "\nnot: " << said;
  }
}

TEST(Outputs, AShowThatCannotEndIsNotRecorded) {
  const std::string data = DataDir(false);
  const std::string dir = FreshDir("endless");
  const ToolRun r = Capture({"--dir", data, "--wav", dir + "/out.wav"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find(std::string("\"") + kEndPictureFile + "\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(fs::canonical(data).string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--ticks"), std::string::npos) << r.err;
  EXPECT_TRUE(Leftovers(dir).empty());
}

// Standard output takes the bytes as they are: in the C library's text mode
// on Windows each LF byte of the sound would gain a CR before it.
// Standard output that is a file is gone back over for the true sizes.
TEST(Outputs, SoundOnStandardOutputThatIsAFileCarriesItsTrueSizes) {
  const std::string data = DataDir();
  const std::string dir = FreshDir("stdout");
  std::FILE* out = std::fopen((dir + "/captured").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  TCaptureCall call;
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--wav", "-"};
  call.Stdout = fileno(out);
  const ToolRun r = RunCapture(call);
  std::fclose(out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::uint8_t> bytes = ReadAll(dir + "/captured");
  ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), kWavBytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(GetLe32(bytes.data() + 4), kWavBytes - 8);
  EXPECT_EQ(GetLe32(bytes.data() + 40), kWavBytes - kWavHeader);
}

TEST(Outputs, TwoNamesForOneFileAreRefusedBeforeAnythingIsTouched) {
  const std::string data = DataDir();
  struct TAlias {
    const char* a;
    const char* b;
  };
  std::vector<TAlias> pairs = {{"s", "./s"}, {"s", "d/../s"}, {"-", "-"}, {"new", "d/../new"}};
#if defined(_WIN32)
  // Windows' names ignore case, and "\\" is a "/" too.
  pairs.insert(pairs.end(),
               {{"s", "S"}, {"s", ".\\s"}, {"s", "d\\..\\s"}, {"new", "d\\..\\NEW"}});
#else
  pairs.push_back({"link", "s"});
#endif
  for (const TAlias& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " and " + p.b);
    const std::string dir = FreshDir("alias");
    Put(dir + "/s", "old");
    fs::create_directory(dir + "/d");
#if !defined(_WIN32)
    fs::create_symlink("s", dir + "/link");
#endif
    const auto before = Leftovers(dir);
    TCaptureCall call;
    call.Args = {"-y", "--dir", data, "--ticks", "1", "--raw", p.a, "--wav", p.b};
    call.Folder = dir;
    const ToolRun r = RunCapture(call);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.stdoutBytes, 0);
    EXPECT_EQ(Slurp(dir + "/s"), "old");
    EXPECT_EQ(Leftovers(dir), before);
  }
}

TEST(Outputs, TheSoundIsTheSameOnEveryRun) {
  const std::string data = FreshDir("tune");
  WriteEndBmp(data);
  fs::copy_file(ORB_TUNE_FILE, data + "/orbtune.xm");
  const std::string dir = FreshDir("twice");
  for (const char* name : {"/a.wav", "/b.wav"}) {
    const ToolRun r = Capture({"--dir", data, "--ticks", "300", "--wav", dir + name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const auto a = ReadAll(dir + "/a.wav");
  EXPECT_EQ(a, ReadAll(dir + "/b.wav"));
  EXPECT_NE(std::count(a.begin() + kWavHeader, a.end(), 0), static_cast<long>(a.size() - kWavHeader))
      << "the tune is heard";
}
}  // namespace
