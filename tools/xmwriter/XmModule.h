// In-memory form of an Extended Module (FastTracker 2 XM, version 0x0104):
// what the writer needs to know and nothing a player works out for itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb::xm {

// Note byte values: 1 is C-0, 96 is B-7, 97 releases the note.
constexpr std::uint8_t kNoNote = 0;
constexpr std::uint8_t kHighestNote = 96;
constexpr std::uint8_t kKeyOff = 97;

// One pattern cell. A zero field is an empty one. The volume byte is the raw
// volume column (0x10..0x50 sets volume 0..64).
struct XmCell {
  std::uint8_t note = kNoNote;
  std::uint8_t instrument = 0;
  std::uint8_t volume = 0;
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
  bool operator==(const XmCell&) const = default;
};

// rows x channels cells, row-major.
struct XmPattern {
  int rows = 0;
  std::vector<XmCell> cells;
};

struct XmEnvelopePoint {
  std::uint16_t tick = 0;   // frame ticks from note start
  std::uint16_t value = 0;  // 0..64
};

struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;  // empty: no envelope
  int sustain = -1;                     // point index, or -1
  int loopStart = -1;                   // point indices, or -1
  int loopEnd = -1;
};

enum class XmLoop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

// Sample frames are signed 16-bit; with eightBit the writer keeps the high
// byte only. Loop positions count frames, not bytes.
struct XmSample {
  std::string name;
  std::vector<std::int16_t> frames;
  bool eightBit = false;
  XmLoop loop = XmLoop::None;
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
  std::uint8_t volume = 64;  // 0..64
  std::int8_t finetune = 0;  // 1/128 semitone
  std::uint8_t panning = 128;
  std::int8_t relativeNote = 0;  // semitones added to every note
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;  // 0..16; every note plays sample 0
  XmEnvelope volumeEnvelope;
  std::uint16_t fadeout = 0;  // volume loss per tick after key-off
  std::uint8_t vibratoType = 0;
  std::uint8_t vibratoSweep = 0;
  std::uint8_t vibratoDepth = 0;
  std::uint8_t vibratoRate = 0;
};

struct XmModule {
  std::string name;
  std::string tracker;
  int channels = 0;
  int speed = 6;  // ticks per row
  int bpm = 125;
  bool linearFrequencies = true;
  int restartPosition = 0;  // index into the order table
  std::vector<std::uint8_t> order;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

}  // namespace orb::xm
