// The capture's two pipes to its encoder, read by a stand-in for ffmpeg the
// way ffmpeg reads them (a frame, then sound before anything more): every
// frame and all the sound arrive, in full and in order, whichever pipe is
// read first, and the encoder's output is published like any other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/capture/CaptureRun.h"

namespace {
constexpr int kTicks = 30;

struct TEncoded {
  std::size_t Video = 0, Sound = 0;
  std::string Arguments;
  std::vector<std::uint8_t> Bytes;  // the picture's, then the sound's
};

// What the stand-in wrote: two lines, then the bytes it was sent.
TEncoded ReadEncoded(const std::vector<std::uint8_t>& Output) {
  TEncoded e;
  const std::string text(Output.begin(), Output.begin() + std::min<std::size_t>(Output.size(), 4096));
  const std::size_t first = text.find('\n'), second = text.find('\n', first + 1);
  if (second == std::string::npos ||
      std::sscanf(text.c_str(), "video %zu sound %zu", &e.Video, &e.Sound) != 2)
    return e;
  e.Arguments = text.substr(first + 1, second - first - 1);
  e.Bytes.assign(Output.begin() + static_cast<long>(second + 1), Output.end());
  return e;
}

struct TPipeCase {
  const char* name;
  const char* output;  // in the run's folder; "-": standard output
  const char* format;  // the container ffmpeg is asked for
};

TEST(EncoderPipes, CarryEveryFrameAndAllTheSoundWhicheverIsReadFirst) {
  const std::string data = DataDir();
  const TPipeCase cases[] = {
      {"a Matroska file", "show.mkv", "-f matroska"},
      {"an MP4 file", "show.mp4", "-f mp4"},
      // Spaces, and what the encoder would read as an option or a protocol.
      {"a name with spaces and options in it", "-y pipe:1 x.mkv", "-f matroska"},
      {"standard output", "-", "-f matroska"},
  };
  for (const TPipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("pipes");
    const bool stream = std::strcmp(c.output, "-") == 0;
    const std::string video = stream ? dir + "/received" : dir + "/" + c.output;
    TCaptureCall call;
    call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", dir + "/show.rgb",
                 "--wav", dir + "/show.wav", "--fps", "100", "--video", stream ? "-" : video};
    call.Path = ORB_STAND_IN_DIR;
    std::FILE* received = stream ? std::fopen(video.c_str(), "wb") : nullptr;
    if (stream) call.Stdout = fileno(received);
    const ToolRun r = RunCapture(call);
    if (received != nullptr) std::fclose(received);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::vector<std::uint8_t> encoded = ReadAll(video);
    const TEncoded e = ReadEncoded(encoded);
    // The summary: the size of what the encoder wrote, and its bit rate.
    char said[96];
    std::snprintf(said, sizeof said, "31 video frames with 0.31 s of sound in %.2f MB at %.1f Mbit/s",
                  encoded.size() / 1e6, encoded.size() * 8 / 0.31 / 1e6);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err << "\nnot: " << said;
    const std::vector<std::uint8_t> raw = ReadAll(dir + "/show.rgb");
    const std::vector<std::uint8_t> wav = ReadAll(dir + "/show.wav");
    ASSERT_EQ(e.Video, static_cast<std::size_t>(kTicks + 1) * kFrameBytes) << e.Arguments;
    ASSERT_EQ(e.Sound, wav.size() - kWavHeader);
    ASSERT_EQ(e.Bytes.size(), e.Video + e.Sound);
    // Frame 0 is the window before the first tick, the form's grey.
    EXPECT_EQ(std::count(e.Bytes.begin(), e.Bytes.begin() + kFrameBytes, 240), kFrameBytes);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), e.Bytes.begin() + kFrameBytes));
    EXPECT_TRUE(std::equal(wav.begin() + kWavHeader, wav.end(), e.Bytes.begin() + e.Video));

    EXPECT_NE(e.Arguments.find("-i pipe:3"), std::string::npos) << e.Arguments;
    EXPECT_NE(e.Arguments.find("-i pipe:4"), std::string::npos) << e.Arguments;
    EXPECT_NE(e.Arguments.find(c.format), std::string::npos) << e.Arguments;
    // A file is made under its temporary name, then put in place; on POSIX
    // systems the encoder writes it through a descriptor it is handed.
    const std::string last = e.Arguments.substr(e.Arguments.rfind(stream ? " pipe:1" : " file:") + 1);
    if (stream) {
      EXPECT_EQ(last, "pipe:1");
    } else {
#if defined(_WIN32)
      EXPECT_NE(last.find(std::string(".") + c.output + ".partial-"), std::string::npos) << last;
#else
      EXPECT_EQ(last, "file:/proc/self/fd/5");
#endif
    }
    const std::vector<std::string> left = Leftovers(dir);
    EXPECT_EQ(left, (std::vector<std::string>{stream ? "received" : c.output, "show.rgb", "show.wav"}))
        << "nothing else is left";
  }
}
}  // namespace
