// The whole show's sound as the capture records it, against the known one:
// its very bytes where libopenmpt is the version they were taken with, and
// everywhere the loudness of each channel through the show, which another
// version's resampling or mixing moves far less than a fault of ours would.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/capture/CaptureRun.h"
#include "shell/Unit1.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;

// The sound's loudness over each 50 ms of the show, root mean square of
// each channel's 16-bit samples, rounded.
struct TLevel {
  std::int32_t Left, Right;
};
constexpr std::size_t kLevelFrames = 2400;  // 50 ms at 48 kHz
constexpr std::size_t kFrameSize = 4;       // s16le stereo
constexpr std::size_t kPcm = kWavHeader;    // where the samples start

// The show's sound as it was when the pins were taken. To take them again
// after a change to the music, run this test with ORB_WRITE_KNOWN_SOUND
// naming the table, then build again and put the digest it reports in
// kKnownSoundDigest:
//
//   ORB_WRITE_KNOWN_SOUND=$PWD/tests/capture/KnownSound.inc build/tests/capture/test_capture --gtest_filter=Capture.TheWholeShowsSoundIsTheKnownOne
constexpr TLevel kKnownSound[] = {
#include "tests/capture/KnownSound.inc"
};
// The bytes of the WAV are those of libopenmpt 0.6.9, Debian 12's, whose
// source the Windows and web builds cross-build too; other versions render
// the same notes with slightly different samples.
constexpr std::uint32_t kPinnedOpenmpt = 0x00060009;
constexpr std::uint64_t kKnownSoundDigest = 0x2f831c3ec0e47671u;

// Measured between versions' kinds of rendering (other interpolation
// filters, no volume ramping) a level moves by under 3%; a sound one tick
// late, a semitone off, 1 dB quieter or with its channels swapped moves
// tens of levels by more than this.
bool WithinTolerance(std::int32_t Got, std::int32_t Known) {
  return std::abs(Got - Known) <= Known / 20 + 40;
}

std::vector<TLevel> Levels(const std::vector<std::uint8_t>& Wav) {
  std::vector<TLevel> levels;
  const std::size_t frames = (Wav.size() - kPcm) / kFrameSize;
  for (std::size_t start = 0; start < frames; start += kLevelFrames) {
    const std::size_t end = std::min(frames, start + kLevelFrames);
    double sum[2] = {0, 0};
    for (std::size_t f = start; f < end; ++f)
      for (int c = 0; c < 2; ++c) {
        const std::uint8_t* p = Wav.data() + kPcm + f * kFrameSize + 2 * c;
        const double v = static_cast<std::int16_t>(p[0] | p[1] << 8);
        sum[c] += v * v;
      }
    const double n = static_cast<double>(end - start);
    levels.push_back({static_cast<std::int32_t>(std::lround(std::sqrt(sum[0] / n))),
                      static_cast<std::int32_t>(std::lround(std::sqrt(sum[1] / n)))});
  }
  return levels;
}

// Where Wav's sound first leaves the tolerance around the known one, if it does.
std::optional<std::string> FirstDeparture(const std::vector<std::uint8_t>& Wav) {
  const std::vector<TLevel> got = Levels(Wav);
  if (got.size() != std::size(kKnownSound))
    return std::to_string(got.size()) + " stretches of 50 ms where the known sound has " +
           std::to_string(std::size(kKnownSound));
  for (std::size_t k = 0; k < got.size(); ++k) {
    const TLevel& known = kKnownSound[k];
    for (const auto& [name, g, n] : {std::tuple{"left", got[k].Left, known.Left},
                                     std::tuple{"right", got[k].Right, known.Right}}) {
      if (!WithinTolerance(g, n))
        return "the " + std::string(name) + " channel at " + std::to_string(k * 50) + " ms is " +
               std::to_string(g) + " loud where the known sound is " + std::to_string(n);
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> WholeShowSound() {
  const std::string data = FreshDir("known-sound");
  fs::copy_file(ORB_TUNE_FILE, data + "/" + kMusicFile);
  fs::copy_file(ORB_END_FILE, data + "/" + kEndPictureFile);
  const std::string dir = FreshDir("known-sound-out");
  const ToolRun r = Capture({"--dir", data, "--wav", dir + "/show.wav"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadAll(dir + "/show.wav");
}

// The closing picture held 4 s after the show, as the capture does by default.
constexpr std::int64_t kSoundTicks = kClosingTick + 4 * kTicksPerSecond;

TEST(Capture, TheWholeShowsSoundIsTheKnownOne) {
  const std::vector<std::uint8_t> wav = WholeShowSound();
  ASSERT_EQ(static_cast<std::int64_t>(wav.size()), kWavHeader + kSoundTicks * kSoundBytesPerTick);
  if (const char* table = std::getenv("ORB_WRITE_KNOWN_SOUND")) {
    std::ofstream out(table, std::ios::binary);
    out << "// Made by Capture.TheWholeShowsSoundIsTheKnownOne; see SoundTest.cpp.\n";
    for (const TLevel& l : Levels(wav)) out << "{" << l.Left << ", " << l.Right << "},\n";
    ASSERT_TRUE(out.flush()) << table;
    GTEST_SKIP() << "wrote the levels of this run into " << table << "; its digest is 0x"
                 << std::hex << ByteDigest(wav);
  }
  const std::optional<std::string> departure = FirstDeparture(wav);
  EXPECT_FALSE(departure) << *departure;

  // Test and tool link the same libopenmpt: the system's, or the one the
  // cross build made.
  const std::uint32_t version = openmpt_get_library_version();
  if (version != kPinnedOpenmpt) {
    std::printf("libopenmpt %u.%u.%u: the sound is held to its known loudness; its bytes are "
                "pinned for libopenmpt 0.6.9\n",
                version >> 24, version >> 16 & 0xFF, version & 0xFFFF);
    return;
  }
  EXPECT_EQ(ByteDigest(wav), kKnownSoundDigest) << std::hex << ByteDigest(wav);
}

// The tolerance is no blanket: the known sound's own bytes changed as a
// fault of ours would change them each leave it.
TEST(Capture, TheSoundsToleranceCatchesASoundThatIsNotTheShows) {
  const std::vector<std::uint8_t> wav = WholeShowSound();
  ASSERT_FALSE(FirstDeparture(wav));
  struct TChange {
    const char* name;
    void (*change)(std::vector<std::uint8_t>& Wav);
  };
  const TChange changes[] = {
      {"a tick late",
       [](std::vector<std::uint8_t>& w) {
         w.insert(w.begin() + kPcm, kSoundBytesPerTick, 0);
         w.resize(w.size() - kSoundBytesPerTick);
       }},
      {"1 dB quieter",
       [](std::vector<std::uint8_t>& w) {
         for (std::size_t k = kPcm; k + 1 < w.size(); k += 2) {
           const auto v = static_cast<std::int16_t>(w[k] | w[k + 1] << 8);
           const auto q = static_cast<std::int16_t>(std::lround(v * 0.891));
           w[k] = static_cast<std::uint8_t>(q);
           w[k + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(q) >> 8);
         }
       }},
      {"channels swapped",
       [](std::vector<std::uint8_t>& w) {
         for (std::size_t k = kPcm; k + kFrameSize <= w.size(); k += kFrameSize)
           std::swap_ranges(w.begin() + k, w.begin() + k + 2, w.begin() + k + 2);
       }},
      {"a second missing",
       [](std::vector<std::uint8_t>& w) {
         std::fill_n(w.begin() + kPcm + 5 * kTicksPerSecond * kSoundBytesPerTick,
                     kTicksPerSecond * kSoundBytesPerTick, 0);
       }},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> changed = wav;
    c.change(changed);
    EXPECT_TRUE(FirstDeparture(changed));
  }
}
}  // namespace
