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
  int fps, frames;
};

TEST(Capture, VideoIsH264At50FramesASecondOr100WithAacSoundOfTheSameLength) {
  const std::vector<VideoCase> cases = {
      {"150 ticks, every second one", {"--ticks", "150"}, 50, 76},
      {"whole show at every tick, closing picture held 0.2 s", {"--fps", "100", "--linger", "0.2"},
       100, kShowFrames + 20},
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
    EXPECT_NE(v.find("r_frame_rate=" + std::to_string(c.fps) + "/1"), std::string::npos) << v;
    EXPECT_EQ(Field(v, "nb_frames"), c.frames) << v;
    const std::string a = Probe(out, "a:0", "stream=codec_name,sample_rate,duration");
    EXPECT_NE(a.find("codec_name=aac"), std::string::npos) << a;
    EXPECT_EQ(Field(a, "sample_rate"), 48000) << a;
    EXPECT_NEAR(Field(a, "duration"), static_cast<double>(c.frames) / c.fps, 0.025) << a;
    EXPECT_EQ(Leftovers(dir).size(), 3u) << "only end.bmp, orbtune.xm and the video";
  }
}

// The red stage from tick 380 to 421: at 50 frames a second video frame k
// shows tick 380 + 2k, and raw frame j tick 380 + j. Its tick 420 keeps the
// lines as in the whole show (bench/video_export.sh measures that, and the
// whole show's size).
constexpr int kRedStageTick = 420;
constexpr int kClipFrom = 380, kClipTo = kRedStageTick + 1;

TEST(Video, TheDefaultExportKeepsTheRedStagesLines) {
  const std::string data = BuildData();
  const std::string dir = FreshDir("share");
  const ToolRun r = Capture({"--dir", data, "--from", std::to_string(kClipFrom), "--to",
                             std::to_string(kClipTo), "--video", dir + "/show.mp4", "--raw",
                             dir + "/show.rgb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string v = Probe(dir + "/show.mp4", "v:0",
                              "stream=codec_name,profile,pix_fmt,width,height,color_space,"
                              "color_range,r_frame_rate,nb_frames");
  EXPECT_NE(v.find("codec_name=h264"), std::string::npos) << v;
  EXPECT_NE(v.find("r_frame_rate=50/1"), std::string::npos) << v;
  EXPECT_EQ(Field(v, "nb_frames"), (kClipTo - kClipFrom + 1) / 2) << v;
  EXPECT_NE(v.find("profile=High"), std::string::npos) << v;
  EXPECT_NE(v.find("pix_fmt=yuv420p"), std::string::npos) << v;
  EXPECT_EQ(Field(v, "width"), 1280);
  EXPECT_EQ(Field(v, "height"), 960);
  // Told which colour matrix it is in, so that players do not guess HD's.
  EXPECT_NE(v.find("color_space=smpte170m"), std::string::npos) << v;
  EXPECT_NE(v.find("color_range=tv"), std::string::npos) << v;
  const std::string a =
      Probe(dir + "/show.mp4", "a:0", "stream=codec_name,sample_rate,channels,duration");
  EXPECT_NE(a.find("codec_name=aac"), std::string::npos) << a;
  EXPECT_EQ(Field(a, "sample_rate"), 48000);
  EXPECT_EQ(Field(a, "channels"), 2);
  EXPECT_NEAR(Field(a, "duration"), (kClipTo - kClipFrom + 1) / 100.0, 0.025) << a;
  // Ready to play from the start: the index comes before the pictures.
  const auto mp4 = ReadAll(dir + "/show.mp4");
  const std::string head(mp4.begin(), mp4.begin() + std::min<std::size_t>(mp4.size(), 1 << 16));
  ASSERT_NE(head.find("moov"), std::string::npos) << "faststart";

  ASSERT_TRUE(DecodeVideo(dir + "/show.mp4", dir + "/decoded.rgb"));
  const auto shown = Frame(ReadAll(dir + "/show.rgb"), kRedStageTick - kClipFrom);
  const auto got = Frame(ReadAll(dir + "/decoded.rgb"), (kRedStageTick - kClipFrom) / 2, 2);
  const TFrameQuality q = MeasureFrame(shown.data(), got.data(), 640, 480, 2);
  EXPECT_GE(q.RedKept, 0.93);
  EXPECT_LE(q.MeanError, 2.7);
}

// Decoded pictures against the raw frames: N by N blocks of each pixel,
// video frame k against tick First + k * TicksPerFrame, raw frame j being
// tick max(First, 1) + j (tick 0, the window before the first, has none).
void ExpectExactFrames(const std::vector<std::uint8_t>& Decoded, const std::vector<std::uint8_t>& Raw,
                       int Scale, int TicksPerFrame, std::size_t VideoFrames, std::size_t First) {
  const std::size_t bytes = static_cast<std::size_t>(kFrameBytes) * Scale * Scale;
  const std::size_t rawFirst = std::max<std::size_t>(First, 1);
  ASSERT_EQ(Decoded.size(), VideoFrames * bytes);
  for (std::size_t k = 0; k < VideoFrames; ++k) {
    const std::size_t tick = First + k * TicksPerFrame;
    if (tick < rawFirst) continue;
    if ((tick - rawFirst + 1) * kFrameBytes > Raw.size()) break;
    const std::uint8_t* want = Raw.data() + (tick - rawFirst) * kFrameBytes;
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
  std::size_t first, videoFrames;
  const char* soundCodec;
};

// A clip too: its first frame is its first tick's, at 50 frames a second
// every second tick from there, with the sound of its own ticks.
TEST(Video, LosslessExportsDecodeToTheVeryFramesAndSound) {
  const std::string data = BuildData();
  constexpr int kTicks = 30;
  const std::vector<TExactCase> cases = {
      {"lossless, Matroska", {"--lossless"}, "show.mkv", 1, 1, 0, kTicks + 1, "flac"},
      {"lossless, MP4", {"--lossless"}, "show.mp4", 1, 1, 0, kTicks + 1, "alac"},
      {"lossless in 3x3 blocks", {"--lossless", "--scale", "3"}, "show.mkv", 3, 1, 0, kTicks + 1,
       "flac"},
      {"lossless at 50 frames a second", {"--lossless", "--fps", "50"}, "show.mkv", 1, 2, 0,
       kTicks / 2 + 1, "flac"},
      {"a clip from an odd tick at 50 frames a second", {"--lossless", "--fps", "50", "--from", "7"},
       "show.mkv", 1, 2, 7, (kTicks - 7) / 2 + 1, "flac"},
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
    char said[64];
    std::snprintf(said, sizeof said, "%zu video frames with %.2f s of sound", c.videoFrames,
                  (kTicks + 1 - c.first) / 100.0);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    ASSERT_TRUE(DecodeVideo(dir + "/" + c.file, dir + "/decoded.rgb"));
    ExpectExactFrames(ReadAll(dir + "/decoded.rgb"), ReadAll(dir + "/show.rgb"), c.scale,
                      c.ticksPerFrame, c.videoFrames, c.first);
    const std::string a = Probe(dir + "/" + c.file, "a:0", "stream=codec_name");
    EXPECT_NE(a.find(std::string("codec_name=") + c.soundCodec), std::string::npos) << a;
    ASSERT_TRUE(DecodeSound(dir + "/" + c.file, dir + "/decoded.pcm"));
    const auto wav = ReadAll(dir + "/show.wav");
    EXPECT_EQ(wav.size() - kWavHeader, (kTicks + 1 - c.first) * kSoundBytesPerTick);
    EXPECT_EQ(ReadAll(dir + "/decoded.pcm"),
              std::vector<std::uint8_t>(wav.begin() + kWavHeader, wav.end()));
  }
}

// The recording's sound is the music as heard up to its last 5 ms, which
// fall in a straight line to silence: the same samples as a longer
// recording's, scaled by the frames left over the fade's length. A clip's
// sound rises from silence over its first 5 ms the same way.
TEST(Video, TheSoundFadesWhereTheRecordingCutsIt) {
  const std::string data = BuildData();
  const std::string dir = FreshDir("fade");
  constexpr int kTicks = 200;
  constexpr int kFade = 240;  // 5 ms at 48 kHz
  ASSERT_EQ(Capture({"--dir", data, "--ticks", std::to_string(kTicks + 10), "--wav",
                     dir + "/longer.wav"}).exitCode, 0);
  const auto longer = ReadAll(dir + "/longer.wav");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::size_t first;  // tick
  } cases[] = {
      {"cut at its end", {"--ticks", std::to_string(kTicks)}, 0},
      {"a clip", {"--from", "150", "--to", std::to_string(kTicks)}, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--dir", data, "-y", "--wav", dir + "/cut.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Capture(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto cut = ReadAll(dir + "/cut.wav");
    const std::size_t frames = (cut.size() - kWavHeader) / 4;
    ASSERT_EQ(frames, (kTicks + 1 - c.first) * 480);
    std::size_t loudIn = 0, loudOut = 0;
    for (std::size_t f = 0; f < frames; ++f)
      for (int ch = 0; ch < 2; ++ch) {
        const auto at = 4 * f + 2 * ch;
        const auto was = static_cast<std::int16_t>(GetLe16(longer.data() + kWavHeader + c.first * 480 * 4 + at));
        const auto is = static_cast<std::int16_t>(GetLe16(cut.data() + kWavHeader + at));
        const auto in = static_cast<std::int64_t>(f);
        const auto left = static_cast<std::int64_t>(frames - f - 1);
        std::int64_t want = was;
        if (c.first > 0 && in < kFade) want = want * in / kFade;
        if (left < kFade) want = want * left / kFade;
        ASSERT_EQ(is, want) << "frame " << f << ", channel " << ch;
        loudIn += c.first > 0 && in < kFade && was != 0;
        loudOut += left < kFade && was != 0;
      }
    EXPECT_GT(loudOut, 0u) << "the music plays into the fade";
    if (c.first > 0) {
      EXPECT_GT(loudIn, 0u) << "the music plays into a clip's fade in";
    }
  }
}
}  // namespace
