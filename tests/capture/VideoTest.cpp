// The capture's video as its users get it: the default export keeps the red
// stage's 1-pixel lines, the lossless one decodes to the very frames, blocks
// are exact, 50 frames a second take every second tick, and the sound fades
// where the recording cuts it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/music/TestModules.h"
#include "tests/capture/CaptureRun.h"
#include "tests/capture/FrameQuality.h"
#include "shell/Unit1.h"
#include "platform/os/LittleEndian.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;
constexpr std::int64_t kShowFrames = kClosingTick;

// The build's own data: the red stage's frames and the real tune.
std::string BuildData() {
  const std::string dir = FreshDir("video-data");
  fs::copy_file(ORB_TUNE_FILE, dir + "/orbtune.xm");
  fs::copy_file(ORB_END_FILE, dir + "/" + kEndPictureFile);
  return dir;
}

std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& Frames, std::size_t Index,
                                int Scale = 1) {
  const std::size_t bytes = static_cast<std::size_t>(kFrameBytes) * Scale * Scale;
  EXPECT_GE(Frames.size(), (Index + 1) * bytes) << "frame " << Index;
  if (Frames.size() < (Index + 1) * bytes) return std::vector<std::uint8_t>(bytes);
  return {Frames.begin() + static_cast<long>(Index * bytes),
          Frames.begin() + static_cast<long>((Index + 1) * bytes)};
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

// Video frame k shows tick k (frame 0 the window before the first tick);
// raw frame j is tick j + 1.
constexpr int kRedStageTick = 420;

TEST(Video, TheDefaultExportKeepsTheRedStagesLines) {
  const std::string data = BuildData();
  const std::string dir = FreshDir("share");
  const ToolRun r = Capture({"--dir", data, "--ticks", std::to_string(kRedStageTick + 1), "--video",
                             dir + "/show.mp4", "--raw", dir + "/show.rgb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string v = Probe(dir + "/show.mp4", "v:0",
                              "stream=codec_name,profile,pix_fmt,width,height,color_space,color_range");
  EXPECT_NE(v.find("codec_name=h264"), std::string::npos) << v;
  EXPECT_NE(v.find("profile=High"), std::string::npos) << v;
  EXPECT_NE(v.find("pix_fmt=yuv420p"), std::string::npos) << v;
  EXPECT_EQ(Field(v, "width"), 1280);
  EXPECT_EQ(Field(v, "height"), 960);
  // Told which colour matrix it is in, so that players do not guess HD's.
  EXPECT_NE(v.find("color_space=smpte170m"), std::string::npos) << v;
  EXPECT_NE(v.find("color_range=tv"), std::string::npos) << v;
  const std::string a = Probe(dir + "/show.mp4", "a:0", "stream=codec_name,sample_rate,channels");
  EXPECT_NE(a.find("codec_name=aac"), std::string::npos) << a;
  EXPECT_EQ(Field(a, "sample_rate"), 48000);
  EXPECT_EQ(Field(a, "channels"), 2);
  // Ready to play from the start: the index comes before the pictures.
  const auto mp4 = ReadAll(dir + "/show.mp4");
  const std::string head(mp4.begin(), mp4.begin() + std::min<std::size_t>(mp4.size(), 1 << 16));
  ASSERT_NE(head.find("moov"), std::string::npos) << "faststart";

  ASSERT_TRUE(DecodeVideo(dir + "/show.mp4", dir + "/decoded.rgb"));
  const auto decoded = ReadAll(dir + "/decoded.rgb");
  const auto raw = ReadAll(dir + "/show.rgb");
  const auto shown = Frame(raw, kRedStageTick - 1);
  const auto got = Frame(decoded, kRedStageTick, 2);
  const TFrameQuality q = MeasureFrame(shown.data(), got.data(), 640, 480, 2);
  fs::remove(dir + "/decoded.rgb");  // 1.5 GB
  EXPECT_GE(q.RedKept, 0.93);
  EXPECT_LE(q.MeanError, 2.5);
}

// Decoded pictures against the raw frames: N by N blocks of each pixel,
// video frame k against tick k * TicksPerFrame.
void ExpectExactFrames(const std::vector<std::uint8_t>& Decoded, const std::vector<std::uint8_t>& Raw,
                       int Scale, int TicksPerFrame, std::size_t VideoFrames) {
  const std::size_t bytes = static_cast<std::size_t>(kFrameBytes) * Scale * Scale;
  ASSERT_EQ(Decoded.size(), VideoFrames * bytes);
  for (std::size_t k = 1; k < VideoFrames; ++k) {
    const std::size_t tick = k * TicksPerFrame;
    if (static_cast<std::int64_t>(tick) * kFrameBytes > static_cast<std::int64_t>(Raw.size())) break;
    const std::uint8_t* want = Raw.data() + (tick - 1) * kFrameBytes;
    const std::uint8_t* got = Decoded.data() + k * bytes;
    for (int y = 0; y < 480 * Scale; ++y)
      for (int x = 0; x < 640 * Scale; ++x)
        ASSERT_EQ(0, std::memcmp(got + (static_cast<std::size_t>(y) * 640 * Scale + x) * 3,
                                 want + (static_cast<std::size_t>(y / Scale) * 640 + x / Scale) * 3, 3))
            << "video frame " << k << " (tick " << tick << ") at " << x << "," << y;
  }
}

struct TExactCase {
  const char* name;
  std::vector<std::string> args;
  const char* file;
  int scale, ticksPerFrame;
  std::size_t videoFrames;
  const char* soundCodec;
};

TEST(Video, LosslessExportsDecodeToTheVeryFramesAndSound) {
  const std::string data = BuildData();
  constexpr int kTicks = 30;
  const std::vector<TExactCase> cases = {
      {"lossless, Matroska", {"--lossless"}, "show.mkv", 1, 1, kTicks + 1, "flac"},
      {"lossless, MP4", {"--lossless"}, "show.mp4", 1, 1, kTicks + 1, "alac"},
      {"lossless in 3x3 blocks", {"--lossless", "--scale", "3"}, "show.mkv", 3, 1, kTicks + 1, "flac"},
      {"lossless at 50 frames a second", {"--lossless", "--fps", "50"}, "show.mkv", 1, 2,
       kTicks / 2 + 1, "flac"},
  };
  for (const TExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("exact");
    std::vector<std::string> args = {"--dir", data, "--ticks", std::to_string(kTicks), "--video",
                                     dir + "/" + c.file, "--raw", dir + "/show.rgb", "--wav",
                                     dir + "/show.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Capture(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The summary: the frames, and the sound they carry.
    EXPECT_NE(r.err.find(std::to_string(c.videoFrames) + " video frames with 0.31 s of sound"),
              std::string::npos)
        << r.err;
    ASSERT_TRUE(DecodeVideo(dir + "/" + c.file, dir + "/decoded.rgb"));
    ExpectExactFrames(ReadAll(dir + "/decoded.rgb"), ReadAll(dir + "/show.rgb"), c.scale,
                      c.ticksPerFrame, c.videoFrames);
    const std::string a = Probe(dir + "/" + c.file, "a:0", "stream=codec_name");
    EXPECT_NE(a.find(std::string("codec_name=") + c.soundCodec), std::string::npos) << a;
    ASSERT_TRUE(DecodeSound(dir + "/" + c.file, dir + "/decoded.pcm"));
    const auto wav = ReadAll(dir + "/show.wav");
    EXPECT_EQ(ReadAll(dir + "/decoded.pcm"),
              std::vector<std::uint8_t>(wav.begin() + kWavHeader, wav.end()));
  }
}

// The recording's sound is the music as heard up to its last 5 ms, which
// fall in a straight line to silence: the same samples as a longer
// recording's, scaled by the frames left over the fade's length.
TEST(Video, TheSoundFadesWhereTheRecordingCutsIt) {
  const std::string data = BuildData();
  const std::string dir = FreshDir("fade");
  constexpr int kTicks = 200;
  constexpr int kFade = 240;  // 5 ms at 48 kHz
  for (int ticks : {kTicks, kTicks + 10}) {
    const ToolRun r = Capture({"--dir", data, "--ticks", std::to_string(ticks), "--wav",
                               dir + "/" + std::to_string(ticks) + ".wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const auto cut = ReadAll(dir + "/" + std::to_string(kTicks) + ".wav");
  const auto longer = ReadAll(dir + "/" + std::to_string(kTicks + 10) + ".wav");
  const std::size_t frames = (cut.size() - kWavHeader) / 4;
  ASSERT_EQ(frames, static_cast<std::size_t>(kTicks + 1) * 480);
  std::size_t loud = 0;
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < 2; ++c) {
      const auto at = kWavHeader + 4 * f + 2 * c;
      const auto was = static_cast<std::int16_t>(GetLe16(longer.data() + at));
      const auto is = static_cast<std::int16_t>(GetLe16(cut.data() + at));
      const auto left = static_cast<std::int64_t>(frames - f - 1);
      const std::int64_t want = left >= kFade ? was : was * left / kFade;
      ASSERT_EQ(is, want) << "frame " << f << ", channel " << c;
      loud += left < kFade && was != 0;
    }
  EXPECT_GT(loud, 0u) << "the music plays into the fade";
}
}  // namespace
