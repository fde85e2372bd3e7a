// The capture tool as a user runs it: a process with arguments, a data
// directory, and the files and exit code it leaves.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "../music/TestModules.h"
#include "CaptureRun.h"
#include "shell/Unit1.h"

extern char** environ;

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
    EXPECT_EQ(r.exitCode, 0) << r.err;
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

struct VideoCase {
  const char* name;
  std::vector<std::string> args;
  int frames;
};

TEST(Capture, VideoIsH264At100FramesASecondWithAacSoundOfTheSameLength) {
  const std::vector<VideoCase> cases = {
      {"150 ticks", {"--ticks", "150"}, 151},
      {"whole show, closing picture held 0.2 s", {"--linger", "0.2"}, kShowFrames + 20},
  };
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("video");
    WriteEndBmp(dir);
    WriteBytes(dir + "/orbtune.xm", MakeTestMod(4));
    // A name that ffmpeg would read as options or a protocol if given raw.
    const std::string out = dir + "/-y pipe:1.mp4";
    // The fastest preset: what is checked here does not depend on it.
    std::vector<std::string> args = {"--dir", dir, "--video", out, "--preset", "ultrafast"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Capture(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string v = Probe(out, "v:0", "stream=codec_name,pix_fmt,r_frame_rate,nb_frames");
    EXPECT_NE(v.find("codec_name=h264"), std::string::npos) << v;
    EXPECT_NE(v.find("pix_fmt=yuv420p"), std::string::npos) << v;
    EXPECT_NE(v.find("r_frame_rate=100/1"), std::string::npos) << v;
    EXPECT_EQ(Field(v, "nb_frames"), c.frames) << v;
    const std::string a = Probe(out, "a:0", "stream=codec_name,sample_rate,duration");
    EXPECT_NE(a.find("codec_name=aac"), std::string::npos) << a;
    EXPECT_EQ(Field(a, "sample_rate"), 48000) << a;
    EXPECT_NEAR(Field(a, "duration"), c.frames / 100.0, 0.025) << a;
    EXPECT_EQ(Leftovers(dir).size(), 3u) << "only end.bmp, orbtune.xm and the video";
  }
}

struct FailCase {
  const char* name;
  std::function<std::vector<std::string>(const std::string& dir)> args;
  std::optional<std::string> path;  // PATH for the run
  const char* message;
};

TEST(Capture, AFailedOutputIsReportedAndLeavesNoFileBehind) {
  const std::string fake = FreshDir("fakebin");
  {
    std::ofstream(fake + "/ffmpeg") << "#!/bin/sh\necho 'encoder broke' >&2\nexit 3\n";
    fs::permissions(fake + "/ffmpeg", fs::perms::owner_all);
  }
  const std::string empty = FreshDir("emptybin");
  const std::vector<FailCase> cases = {
      {"no ffmpeg", [](const std::string& d) { return std::vector<std::string>{"--video", d + "/v.mp4"}; },
       empty, "ffmpeg"},
      {"ffmpeg fails", [](const std::string& d) { return std::vector<std::string>{"--video", d + "/v.mp4"}; },
       fake, "ffmpeg"},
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
    std::vector<std::string> args = c.args(dir);
    args.insert(args.end(), {"--dir", dir, "--ticks", "20"});
    const auto before = Leftovers(dir);
    const ToolRun r = Capture(args, c.path);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Leftovers(dir), before);
  }
}

// Every frame of the show up to the closing picture, byte for byte, as the
// show drew them when this digest was taken: any change to a pass that moves
// one pixel shows here. The shapes are worked in x87 extended precision, so
// only that precision gives these frames.
TEST(Capture, TheWholeShowsFramesAreTheKnownOnes) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double is not the 80-bit format";
  const std::string dir = FreshDir("golden");  // no data: no music, no closing picture
  const ToolRun r = Capture({"--dir", dir, "--raw", "-", "--ticks", "1022"}, {}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.stdoutBytes, 1022 * kFrameBytes);
  EXPECT_EQ(r.stdoutDigest, 0x2475d4aab5ffa227u) << std::hex << r.stdoutDigest;
}

TEST(Capture, ABadCommandLineGivesTheUsageAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},          {"--linger"},          {"--linger", "-1"},
      {"--linger", "abc"},  {"--linger", "4000"},  {"--wav", ""},
      {"--ticks", "1.5"},   {"--wav", "a", "--video", "a"},
      {"--video", "v.mkv", "--scale", "5"},   {"--video", "v.mkv", "--fps", "60"},
      {"--video", "v.mkv", "--crf", "52"},    {"--video", "v.mkv", "--preset", "fastest"},
      {"--video", "v.mkv", "--lossless", "--crf", "10"},
      {"--scale", "2"},     {"--lossless"},        {"--help=yes"},
      {"--ticks="},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ToolRun r = Capture(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: orb-capture"), std::string::npos) << r.err;
  }
}
}  // namespace
