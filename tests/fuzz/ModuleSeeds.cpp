// Writes the music fuzzer's starting corpus: the show's own tune, a few tiny
// Extended Modules that each reach a different corner of the format (8-bit
// and ping-pong samples, envelopes, empty instruments, jumps and loops in
// the order, many channels), and two ProTracker modules.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/music/TestModules.h"
#include "tools/xmwriter/Tune.h"
#include "tools/xmwriter/XmWriter.h"

namespace {
using namespace orb::xm;

// run.sh caps the fuzzer's inputs at 16 KiB; with every sample cut to this
// many frames the tune's score, instruments and envelopes all fit whole.
constexpr std::size_t kTuneSampleFrames = 160;

XmModule ShortTune() {
  XmModule m = ComposeOrbTune();
  for (XmInstrument& ins : m.instruments)
    for (XmSample& s : ins.samples) {
      if (s.frames.size() > kTuneSampleFrames) s.frames.resize(kTuneSampleFrames);
      const auto n = static_cast<std::uint32_t>(s.frames.size());
      if (s.loop == XmLoop::None) continue;
      if (s.loopStart >= n) s.loopStart = 0;
      s.loopLength = std::min(s.loopLength, n - s.loopStart);
    }
  return m;
}

XmSample Wave(std::size_t frames, bool eightBit, XmLoop loop) {
  XmSample s;
  s.name = "wave";
  for (std::size_t k = 0; k < frames; ++k)
    s.frames.push_back(static_cast<std::int16_t>((k * 2039 % 64 < 32 ? 1 : -1) * (int(k) * 97 % 20000)));
  s.eightBit = eightBit;
  s.loop = loop;
  if (loop != XmLoop::None) {
    s.loopStart = static_cast<std::uint32_t>(frames / 4);
    s.loopLength = static_cast<std::uint32_t>(frames / 2);
  }
  return s;
}

XmInstrument Voice(XmSample sample) {
  XmInstrument ins;
  ins.name = "voice";
  ins.samples.push_back(std::move(sample));
  return ins;
}

XmPattern Rows(int rows, int channels, const std::vector<std::pair<int, XmCell>>& set) {
  XmPattern p;
  p.rows = rows;
  p.cells.assign(static_cast<std::size_t>(rows * channels), XmCell{});
  for (const auto& [at, cell] : set) p.cells[static_cast<std::size_t>(at)] = cell;
  return p;
}

XmModule Base(int channels) {
  XmModule m;
  m.name = "seed";
  m.tracker = "orb seeds";
  m.channels = channels;
  m.order = {0};
  return m;
}

// Effect letters as the format numbers them: 0-9, then A = 10 onwards.
constexpr std::uint8_t Fx(char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); }

struct Seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  seeds.push_back({"tune.xm", WriteXm(ShortTune())});
  seeds.push_back({"square.xm", MakeTestXm()});
  seeds.push_back({"square-4rows.mod", MakeTestMod(4)});
  seeds.push_back({"square-64rows.mod", MakeTestMod(64)});

  XmModule silent = Base(1);  // no instruments at all
  silent.patterns = {Rows(1, 1, {})};
  seeds.push_back({"silent.xm", WriteXm(silent)});

  // An 8-bit ping-pong sample under a looping, sustained envelope, released
  // by a key-off and faded out, with the instrument's own vibrato; Amiga
  // frequencies.
  XmModule held = Base(2);
  held.linearFrequencies = false;
  XmInstrument pingPong = Voice(Wave(96, true, XmLoop::PingPong));
  pingPong.volumeEnvelope = {{{0, 0}, {4, 64}, {10, 40}, {20, 48}}, 2, 1, 3};
  pingPong.fadeout = 0x200;
  pingPong.vibratoType = 1;
  pingPong.vibratoSweep = 8;
  pingPong.vibratoDepth = 6;
  pingPong.vibratoRate = 20;
  held.instruments = {pingPong, Voice(Wave(40, false, XmLoop::Forward))};
  held.patterns = {Rows(8, 2, {{0, {49, 1, 0x40, Fx('4'), 0x37}},
                               {1, {61, 2, 0, Fx('0'), 0x47}},
                               {4, {kKeyOff, 0, 0, 0, 0}},
                               {5, {56, 0, 0, Fx('3'), 0x20}},
                               {8, {0, 0, 0, Fx('A'), 0x0F}},
                               {12, {0, 0, 0, Fx('R'), 0x13}}})};
  seeds.push_back({"pingpong-envelope.xm", WriteXm(held)});

  // A note on an instrument with no samples, and one past it.
  XmModule hollow = Base(2);
  hollow.instruments = {XmInstrument{}, Voice(Wave(16, false, XmLoop::None))};
  hollow.patterns = {Rows(2, 2, {{0, {49, 1, 0, 0, 0}}, {1, {50, 2, 0, 0, 0}}})};
  seeds.push_back({"empty-instrument.xm", WriteXm(hollow)});

  // Order jumps, breaks, a pattern loop, delays and tempo changes, with the
  // song restarting part way: the looped paths of the player.
  XmModule jumps = Base(4);
  jumps.speed = 3;
  jumps.bpm = 200;
  jumps.instruments = {Voice(Wave(64, false, XmLoop::Forward))};
  jumps.patterns = {
      Rows(4, 4, {{0, {37, 1, 0, Fx('F'), 0x02}}, {5, {0, 0, 0, Fx('E'), 0x60}},
                  {9, {0, 0, 0, Fx('E'), 0x62}}, {13, {0, 0, 0, Fx('D'), 0x01}}}),
      Rows(2, 4, {{0, {40, 1, 0, Fx('E'), 0xE2}}, {1, {0, 0, 0, Fx('G'), 0x20}},
                  {4, {0, 0, 0, Fx('B'), 0x01}}}),
      Rows(3, 4, {{0, {44, 1, 0, Fx('F'), 0xFF}}, {3, {0, 0, 0, Fx('H'), 0x0F}}}),
  };
  jumps.order = {0, 1, 2, 1};
  jumps.restartPosition = 1;
  seeds.push_back({"jumps.xm", WriteXm(jumps)});

  // All 32 channels, one instrument of sixteen samples, every note column.
  XmModule wide = Base(32);
  XmInstrument many;
  many.name = "many";
  for (int k = 0; k < 16; ++k) many.samples.push_back(Wave(8 + k, k % 2 == 0, XmLoop::None));
  wide.instruments = {many};
  std::vector<std::pair<int, XmCell>> notes;
  for (int c = 0; c < 32; ++c)
    notes.push_back({c, {static_cast<std::uint8_t>(1 + c * 3), 1, 0x50, Fx('8'), static_cast<std::uint8_t>(c * 8)}});
  wide.patterns = {Rows(2, 32, notes)};
  seeds.push_back({"wide.xm", WriteXm(wide)});
  return seeds;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  for (const Seed& s : Seeds()) {
    const std::string path = std::string(argv[1]) + "/seed-" + s.name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
