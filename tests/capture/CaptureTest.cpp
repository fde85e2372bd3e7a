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
#include "shell/Unit1.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
constexpr std::int64_t kFrameBytes = 640 * 480 * 3;
constexpr std::int64_t kShowFrames = kClosingTick;
constexpr std::int64_t kWavHeader = 44;
constexpr std::int64_t kSoundBytesPerTick = 480 * 4;

std::string FreshDir(const std::string& name) {
  const auto dir = fs::temp_directory_path() /
                   ("orb-capture-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// A readable closing picture, so the show ends on its last stage.
void WriteEndBmp(const std::string& dir) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 60, 200));
  ASSERT_EQ(SDL_SaveBMP(s, (dir + "/end.bmp").c_str()), 0);
  SDL_FreeSurface(s);
}

struct ToolRun {
  int exitCode = -1;
  std::int64_t stdoutBytes = 0;
  std::uint64_t stdoutDigest = 0;  // FNV-1a over 8-byte words, when asked for
  std::string err;
};

// Runs the tool with Args; standard output is counted, not kept, and hashed
// if Digest. Path, if given, replaces PATH.
ToolRun Capture(const std::vector<std::string>& args, std::optional<std::string> path = {},
                bool digest = false) {
  std::vector<std::string> all = {ORB_CAPTURE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!path || std::string(*e).rfind("PATH=", 0) != 0) env.push_back(*e);
  if (path) env.push_back("PATH=" + *path);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string errFile = FreshDir("stderr") + "/err";
  int out[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ToolRun r;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  EXPECT_EQ(rc, 0);
  // Whole words are hashed as they complete; a partial one waits in the buffer.
  alignas(8) char buf[(1 << 16) + 8];
  std::size_t held = 0;
  std::uint64_t h = 0xcbf29ce484222325u;
  for (ssize_t n; (n = read(out[0], buf + held, sizeof buf - held - 8)) > 0;) {
    r.stdoutBytes += n;
    held += static_cast<std::size_t>(n);
    if (!digest) {
      held = 0;
      continue;
    }
    const std::size_t words = held / 8;
    for (std::size_t k = 0; k < words; ++k) {
      std::uint64_t w;
      std::memcpy(&w, buf + 8 * k, 8);
      h = (h ^ w) * 0x100000001b3u;
    }
    std::memmove(buf, buf + 8 * words, held - 8 * words);
    held -= 8 * words;
  }
  for (std::size_t k = 0; k < held; ++k) h = (h ^ static_cast<unsigned char>(buf[k])) * 0x100000001b3u;
  r.stdoutDigest = h;
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(errFile);
  std::stringstream ss;
  ss << f.rdbuf();
  r.err = ss.str();
  return r;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

bool OnlyZeros(const std::uint8_t* p, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (p[k] != 0) return false;
  return true;
}

// Files the tool may have left beside its outputs, finished or not.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

struct SoundCase {
  const char* name;
  std::function<void(const std::string& dir)> module;
  std::vector<std::string> args;
  std::int64_t frames;      // raw frames
  std::int64_t soundTicks;  // 10 ms stretches of sound in the WAV
  bool loud;
};

TEST(Capture, PictureAndSoundLengthsFollowTheTicksWhateverTheModule) {
  auto good = [](const std::string& d) { WriteBytes(d + "/orbtune.xm", MakeTestMod(4)); };
  const std::vector<SoundCase> cases = {
      {"short module, whole show", good, {}, kShowFrames, kShowFrames + 300, true},
      {"short module, 100 ticks", good, {"--ticks", "100"}, 100, 101, true},
      {"short module, half a second's linger", good, {"--linger", "0.5"}, kShowFrames,
       kShowFrames + 50, true},
      {"missing module", [](const std::string&) {}, {}, kShowFrames, kShowFrames + 300, false},
      {"garbage module",
       [](const std::string& d) { std::ofstream(d + "/orbtune.xm") << "not a module"; }, {},
       kShowFrames, kShowFrames + 300, false},
      {"truncated module",
       [](const std::string& d) {
         const auto xm = MakeTestXm();
         WriteBytes(d + "/orbtune.xm", {xm.begin(), xm.end() - 40});
       },
       {}, kShowFrames, kShowFrames + 300, false},
      {"directory for a module",
       [](const std::string& d) { fs::create_directory(d + "/orbtune.xm"); }, {}, kShowFrames,
       kShowFrames + 300, false},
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

// What ffprobe says of one stream of a file: "key=value" lines.
std::string Probe(const std::string& file, const char* stream, const char* entries) {
  const std::string tmp = FreshDir("probe") + "/out";
  pid_t pid = -1;
  std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", stream,
                                   "-show_entries", entries, "-of",
                                   "default=noprint_wrappers=1", "file:" + file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(posix_spawnp(&pid, "ffprobe", &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream f(tmp);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

double Field(const std::string& probe, const std::string& key) {
  const auto at = probe.find(key + "=");
  return at == std::string::npos ? NAN : std::atof(probe.c_str() + at + key.size() + 1);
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
    std::vector<std::string> args = {"--dir", dir, "--video", out};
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
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ToolRun r = Capture(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: orb-capture"), std::string::npos) << r.err;
  }
}
}  // namespace
