// The written tune as two independent players see it.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/xmwriter/Tune.h"
#include "tests/xmwriter/XmBytes.h"
#include "tools/xmwriter/XmWriter.h"

namespace orb::xm {
namespace {

constexpr int kRate = 44100;
constexpr double kMinSeconds = 20.0;
constexpr int kSongLength = 6;
constexpr int kInstruments = 7;
constexpr int kSongRows = kSongLength * 32;
// A row is `speed` ticks of 2.5 / BPM seconds.
constexpr double kSongSeconds = kSongRows * kTuneSpeed * 2.5 / kTuneBpm;
constexpr double kSilentRms = 0.005;

const std::vector<std::uint8_t>& TuneBytes() {
  static const std::vector<std::uint8_t> bytes = WriteXm(ComposeOrbTune());
  return bytes;
}

double Rms(const float* s, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / n);
}

// libopenmpt with every log line and error kept.
struct OpenMpt {
  std::vector<std::string> log;
  int error = 0;
  std::string errorMessage;
  std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)> module{nullptr, openmpt_module_destroy};

  explicit OpenMpt(const std::vector<std::uint8_t>& bytes) {
    const char* message = nullptr;
    module.reset(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(),
        [](const char* text, void* user) { static_cast<OpenMpt*>(user)->log.emplace_back(text); }, this,
        openmpt_error_func_store, nullptr, &error, &message, nullptr));
    if (message) {
      errorMessage = message;
      openmpt_free_string(message);
    }
  }
  std::vector<float> Render(double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    std::size_t done = 0;
    while (done < out.size()) {
      const std::size_t got = openmpt_module_read_float_mono(module.get(), kRate, out.size() - done, out.data() + done);
      if (got == 0) break;
      done += got;
    }
    out.resize(done);
    return out;
  }
};

// libxmp, loaded from memory.
struct Xmp {
  xmp_context context = xmp_create_context();
  int result;
  explicit Xmp(const std::vector<std::uint8_t>& bytes)
      : result(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size()))) {}
  ~Xmp() {
    if (result == 0) xmp_release_module(context);
    xmp_free_context(context);
  }
  Xmp(const Xmp&) = delete;
  Xmp& operator=(const Xmp&) = delete;
};

// What each player must see for the module to be the composed tune: an empty
// verdict, or the first thing it got wrong. The same checks must fail on a
// damaged module.
std::string OpenMptVerdict(const std::vector<std::uint8_t>& bytes) {
  OpenMpt player(bytes);
  if (!player.module) return "refused: " + player.errorMessage;
  if (!player.log.empty()) return "load log: " + player.log.front();
  openmpt_module* m = player.module.get();
  if (openmpt_module_get_num_channels(m) != kTuneChannels) return "channel count";
  if (openmpt_module_get_num_patterns(m) != kTunePatterns) return "pattern count";
  if (openmpt_module_get_num_orders(m) != kSongLength) return "song length";
  if (openmpt_module_get_num_instruments(m) != kInstruments) return "instrument count";
  if (openmpt_module_get_num_samples(m) != kInstruments) return "sample count";
  // Tick lengths are whole output frames, so allow a little rounding.
  const double seconds = openmpt_module_get_duration_seconds(m);
  if (seconds < kMinSeconds || std::abs(seconds - kSongSeconds) > 0.05)
    return "duration " + std::to_string(seconds);
  const std::vector<float> audio = player.Render(kMinSeconds + 1.0);
  for (std::size_t at = 0; at + kRate <= audio.size(); at += kRate)
    if (Rms(audio.data() + at, kRate) <= kSilentRms) return "silent in second " + std::to_string(at / kRate);
  return {};
}

std::string XmpVerdict(const std::vector<std::uint8_t>& bytes) {
  Xmp player(bytes);
  if (player.result != 0) return "refused: " + std::to_string(player.result);
  xmp_module_info info;
  xmp_get_module_info(player.context, &info);
  const xmp_module& mod = *info.mod;
  if (mod.chn != kTuneChannels) return "channel count";
  // libxmp keeps a blank pattern of its own after the file's.
  if (mod.pat != kTunePatterns + 1) return "pattern count " + std::to_string(mod.pat);
  if (mod.len != kSongLength || mod.rst != kTuneRestart) return "song length or restart";
  if (mod.spd != kTuneSpeed || mod.bpm != kTuneBpm) return "speed or BPM";
  const XmModule tune = ComposeOrbTune();
  if (mod.ins != kInstruments || mod.smp != kInstruments) return "instrument or sample count";
  for (int i = 0; i < kInstruments; ++i)
    if (mod.xxs[i].len != static_cast<int>(tune.instruments[i].samples[0].frames.size()))
      return "length of sample " + std::to_string(i + 1);
  if (info.num_sequences < 1 || std::abs(info.seq_data[0].duration / 1000.0 - kSongSeconds) > 0.05)
    return "duration";
  if (xmp_start_player(player.context, kRate, XMP_FORMAT_MONO) != 0) return "player start";
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate) * 8);  // intro and groove
  const int played = xmp_play_buffer(player.context, pcm.data(), static_cast<int>(pcm.size() * 2), 0);
  xmp_end_player(player.context);
  if (played != 0) return "play";
  double sum = 0;
  for (std::int16_t s : pcm) sum += static_cast<double>(s) * s;
  if (std::sqrt(sum / pcm.size()) / 32768.0 <= kSilentRms) return "silent";
  return {};
}

TEST(Tune, IsTheComposedTuneInBothPlayers) {
  EXPECT_EQ(OpenMptVerdict(TuneBytes()), "");
  EXPECT_EQ(XmpVerdict(TuneBytes()), "");
}

TEST(Tune, BuildWroteItIntoTheRunDirectory) {
  std::ifstream file(ORB_TUNE_FILE, std::ios::binary);
  ASSERT_TRUE(file) << ORB_TUNE_FILE;
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file), {}};
  EXPECT_TRUE(written == TuneBytes()) << ORB_TUNE_FILE << " is not the tune this build composes";
}

// The very bytes every build writes, on every system: any change to the
// score, the synthesis or the writer shows here, and so would a platform
// that made a different file from the same source.
TEST(Tune, TheBuiltFileIsTheKnownOne) {
  std::ifstream file(ORB_TUNE_FILE, std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file), {}};
  std::uint64_t fnv = 0xcbf29ce484222325u;
  for (std::uint8_t b : written) fnv = (fnv ^ b) * 0x100000001b3u;
  EXPECT_EQ(written.size(), 86102u);
  EXPECT_EQ(fnv, 0x6bb75698be1b5156u) << std::hex << fnv;
}

TEST(Tune, SoundsThroughoutAndLoopsToTheRestart) {
  OpenMpt player(TuneBytes());
  ASSERT_NE(player.module, nullptr) << player.errorMessage;
  openmpt_module_set_repeat_count(player.module.get(), -1);
  const std::vector<float> audio = player.Render(kSongSeconds + 2.0);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>((kSongSeconds + 2.0) * kRate));
  // Every second has sound, also the last ones and those after the loop.
  for (std::size_t at = 0; at + kRate <= audio.size(); at += kRate)
    EXPECT_GT(Rms(audio.data() + at, kRate), kSilentRms) << "second " << at / kRate;
  std::size_t clipped = 0;
  for (float s : audio) clipped += std::abs(s) > 1.0f;
  EXPECT_LT(clipped, audio.size() / 1000) << "the mix clips";
  EXPECT_EQ(openmpt_module_get_current_order(player.module.get()), kTuneRestart);
}

struct Cut {
  const char* where;
  std::size_t keep;  // bytes kept
  bool refusedByBoth;
};

// The malformed module: the tune cut short. Both players refuse a cut header
// outright; past the header libopenmpt loads what it can and libxmp gives up
// only inside patterns, so there the checks above must catch the damage.
TEST(TruncatedTune, FailsTheChecksInBothPlayers) {
  const std::vector<std::uint8_t>& whole = TuneBytes();
  const std::size_t instruments = test::FirstInstrument(whole);
  const Cut cuts[] = {
      {"in the signature", 10, true},
      {"in the header", 64, true},
      {"in the order table", 200, false},
      {"in the first pattern", 336 + 9 + 40, false},
      {"in the last pattern", instruments - 7, false},
      {"in the first instrument header", instruments + 100, false},
      {"in the kick's sample data", instruments + 2000, false},
      {"half-way through", (instruments + whole.size()) / 2, false},
  };
  for (const Cut& cut : cuts) {
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + cut.keep);
    const std::string openmpt = OpenMptVerdict(bytes), xmp = XmpVerdict(bytes);
    EXPECT_NE(openmpt, "") << "libopenmpt took a module cut " << cut.where;
    EXPECT_NE(xmp, "") << "libxmp took a module cut " << cut.where;
    if (cut.refusedByBoth) {
      EXPECT_EQ(openmpt.rfind("refused", 0), 0u) << cut.where << ": " << openmpt;
      EXPECT_EQ(xmp.rfind("refused", 0), 0u) << cut.where << ": " << xmp;
    }
  }
}

}  // namespace
}  // namespace orb::xm
