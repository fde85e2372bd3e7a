/*
 * Turns an in-memory module into a byte vector in one forward pass, after a full check that throws
 * before any byte is written. The pass emits the song header and order table, then the packed
 * patterns, then each instrument with its sample headers and delta-coded samples. Size fields are
 * constants or come from data already in memory, so nothing is patched afterwards. The byte
 * helpers cut values to their field width without complaint, so the writing code relies on the
 * ranges set by the check.
 */
#include "tools/xmwriter/XmWriter.h"

#include <stdexcept>
#include <string>

#include "platform/os/LittleEndian.h"

namespace orb::xm {
namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr int kNameBytes = 20;
constexpr int kInstrumentNameBytes = 22;
constexpr int kSampleNameBytes = 22;
constexpr std::uint16_t kVersion = 0x0104;
constexpr int kOrderTableBytes = 256;
// Header size counts from its own field to the end of the order table.
constexpr std::uint32_t kHeaderSize = 20 + kOrderTableBytes;
// Size field 4, packing type 1, row count 2, packed size 2.
constexpr std::uint32_t kPatternHeaderSize = 9;
// FastTracker 2 writes 263 (with 22 reserved bytes at the end); readers seek
// by this value, so keep the well-known one.
constexpr std::uint32_t kInstrumentHeaderSize = 263;
// Size field 4, name 22, type 1 and sample count 2: the 29 bytes that open an instrument with or
// without samples.
constexpr std::uint32_t kInstrumentHeaderSizeEmpty = 29;
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr int kKeymapNotes = 96;
constexpr int kEnvelopePoints = 12;
constexpr int kMaxChannels = 32;
constexpr int kMaxRows = 256;
constexpr int kMaxPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamples = 16;
constexpr int kMaxVolume = 64;
constexpr std::uint8_t kPackedCell = 0x80;
constexpr std::uint8_t kSample16Bit = 0x10;
constexpr std::uint8_t kEnvelopeOn = 1, kEnvelopeSustain = 2, kEnvelopeLoop = 4;

// Never returns, so each check may rely on the ones before it having held.
void Fail(const std::string& what) { throw std::invalid_argument("xm: " + what); }

// Appends to a vector it only refers to, so that vector must outlive it. U8 and U16 keep just the
// low bits: U8(0x123) would store 0x23.
struct Out {
  std::vector<std::uint8_t>& bytes;
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) { AppendLe16(bytes, static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) { AppendLe32(bytes, v); }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // Fixed-size text field: padded with zeros, cut if too long.
  void Text(const std::string& s, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) U8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  void Append(const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
};

// Instrument numbers in cells count from 1, with 0 for none, so a number equal to the instrument
// count is still valid. Volume bytes 1 to 15 lie below the set-volume range and are refused.
void CheckCell(const XmCell& c, std::size_t instruments, const std::string& where) {
  if (c.note > kKeyOff) Fail(where + ": note byte " + std::to_string(c.note));
  if (c.instrument > instruments) Fail(where + ": instrument " + std::to_string(c.instrument));
  if (c.volume != 0 && c.volume < 0x10) Fail(where + ": volume column " + std::to_string(c.volume));
  if (c.effect > 35) Fail(where + ": effect " + std::to_string(c.effect));
}

void CheckEnvelope(const XmEnvelope& e, const std::string& where) {
  const int n = static_cast<int>(e.points.size());
  if (n > kEnvelopePoints) Fail(where + ": more than 12 envelope points");
  if (n == 0 && (e.sustain >= 0 || e.loopStart >= 0)) Fail(where + ": sustain or loop without points");
  for (int i = 0; i < n; ++i) {
    if (e.points[i].value > kMaxVolume) Fail(where + ": envelope value above 64");
    if (i == 0 && e.points[i].tick != 0) Fail(where + ": envelope does not start at tick 0");
    // Ticks must strictly rise, so two points on the same tick fail as well.
    if (i > 0 && e.points[i].tick <= e.points[i - 1].tick) Fail(where + ": envelope ticks not rising");
  }
  if (e.sustain >= n) Fail(where + ": sustain point past the envelope");
  // Start and end must be given together or both left at -1. Equal indices pass, as a loop on one
  // point.
  if ((e.loopStart >= 0) != (e.loopEnd >= 0) || e.loopEnd >= n || e.loopStart > e.loopEnd)
    Fail(where + ": bad envelope loop");
}

void CheckSample(const XmSample& s, const std::string& where) {
  if (s.volume > kMaxVolume) Fail(where + ": volume above 64");
  // This limit lets a 16-bit sample's byte length fit its 32-bit field: 0x3FFFFFFF frames double
  // to 0x7FFFFFFE.
  if (s.frames.size() > 0x3FFFFFFF) Fail(where + ": sample too long");
  if (s.loop != XmLoop::None) {
    if (s.loopLength == 0) Fail(where + ": empty loop");
    // Subtracting avoids a 32-bit sum of start and length that could wrap and look small. The
    // first test keeps the subtraction from going below zero. With 100 frames and a start of 40,
    // lengths up to 60 pass.
    if (s.loopStart > s.frames.size() || s.loopLength > s.frames.size() - s.loopStart)
      Fail(where + ": loop outside the sample");
  }
}

void Check(const XmModule& m) {
  if (m.channels < 1 || m.channels > kMaxChannels) Fail("channel count " + std::to_string(m.channels));
  if (m.speed < 1 || m.speed > 31) Fail("speed " + std::to_string(m.speed));
  if (m.bpm < 32 || m.bpm > 255) Fail("bpm " + std::to_string(m.bpm));
  if (m.patterns.empty() || m.patterns.size() > kMaxPatterns) Fail("pattern count");
  if (m.order.empty() || m.order.size() > kOrderTableBytes) Fail("song length");
  if (m.restartPosition < 0 || m.restartPosition >= static_cast<int>(m.order.size()))
    Fail("restart position past the song");
  for (std::uint8_t p : m.order)
    if (p >= m.patterns.size()) Fail("order names missing pattern " + std::to_string(p));
  if (m.instruments.size() > kMaxInstruments) Fail("instrument count");
  for (std::size_t p = 0; p < m.patterns.size(); ++p) {
    const XmPattern& pat = m.patterns[p];
    const std::string where = "pattern " + std::to_string(p);
    if (pat.rows < 1 || pat.rows > kMaxRows) Fail(where + ": row count");
    // Rows and channels are known to be positive here, so the product is the exact cell count.
    if (pat.cells.size() != static_cast<std::size_t>(pat.rows) * m.channels)
      Fail(where + ": cells do not fill rows x channels");
    for (const XmCell& c : pat.cells) CheckCell(c, m.instruments.size(), where);
  }
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    const XmInstrument& ins = m.instruments[i];
    // Counted from 1 to match the numbers used in cells, while patterns above count from 0 like
    // the order table.
    const std::string where = "instrument " + std::to_string(i + 1);
    if (ins.samples.size() > kMaxSamples) Fail(where + ": more than 16 samples");
    CheckEnvelope(ins.volumeEnvelope, where);
    for (const XmSample& s : ins.samples) CheckSample(s, where);
  }
}

// Fields must follow in the order of their flag bits, because the reader has only the flags to
// tell them apart. Note 49 with volume 0x50 gives flags 0x85 and the bytes 85 31 50; an empty cell
// is the single byte 80. A parameter with effect 0 still sets its own flag, so it is kept.
std::vector<std::uint8_t> PackPattern(const XmPattern& pat) {
  std::vector<std::uint8_t> data;
  Out out{data};
  for (const XmCell& c : pat.cells) {
    // Always the flagged form: one byte of which-fields-follow, then those.
    const std::uint8_t flags = kPackedCell | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) |
                               (c.volume ? 4 : 0) | (c.effect ? 8 : 0) | (c.param ? 16 : 0);
    out.U8(flags);
    if (c.note) out.U8(c.note);
    if (c.instrument) out.U8(c.instrument);
    if (c.volume) out.U8(c.volume);
    if (c.effect) out.U8(c.effect);
    if (c.param) out.U8(c.param);
  }
  return data;
}

// Always fills 12 tick and value pairs, 48 bytes, since the fields after it sit at fixed offsets.
// The point count written later tells the reader where the used ones end.
void WriteEnvelope(Out& out, const XmEnvelope& e) {
  for (int i = 0; i < kEnvelopePoints; ++i) {
    const bool used = i < static_cast<int>(e.points.size());
    out.U16(used ? e.points[i].tick : 0);
    out.U16(used ? e.points[i].value : 0);
  }
}

std::uint8_t EnvelopeFlags(const XmEnvelope& e) {
  if (e.points.empty()) return 0;
  return kEnvelopeOn | (e.sustain >= 0 ? kEnvelopeSustain : 0) | (e.loopStart >= 0 ? kEnvelopeLoop : 0);
}

// Converts frames to stored bytes, for loop positions as well as lengths. Cannot overflow for a
// checked sample, whose loop lies within its frames.
std::uint32_t Bytes(const XmSample& s, std::uint32_t frames) { return s.eightBit ? frames : 2 * frames; }

void WriteInstrument(Out& out, const XmInstrument& ins) {
  const bool hasSamples = !ins.samples.empty();
  out.U32(hasSamples ? kInstrumentHeaderSize : kInstrumentHeaderSizeEmpty);
  out.Text(ins.name, kInstrumentNameBytes);
  out.U8(0);  // instrument type, always 0
  out.U16(static_cast<unsigned>(ins.samples.size()));
  // The short header ends here, so envelope, fadeout and vibrato settings of an instrument without
  // samples are not stored.
  if (!hasSamples) return;

  const XmEnvelope& v = ins.volumeEnvelope;
  out.U32(kSampleHeaderSize);
  out.Zeros(kKeymapNotes);  // every note plays sample 0
  WriteEnvelope(out, v);
  WriteEnvelope(out, XmEnvelope{});  // no panning envelope
  out.U8(static_cast<unsigned>(v.points.size()));
  out.U8(0);
  out.U8(v.sustain >= 0 ? v.sustain : 0);
  out.U8(v.loopStart >= 0 ? v.loopStart : 0);
  out.U8(v.loopEnd >= 0 ? v.loopEnd : 0);
  out.Zeros(3);  // panning sustain, loop start, loop end
  out.U8(EnvelopeFlags(v));
  out.U8(0);  // panning envelope off
  out.U8(ins.vibratoType);
  out.U8(ins.vibratoSweep);
  out.U8(ins.vibratoDepth);
  out.U8(ins.vibratoRate);
  out.U16(ins.fadeout);
  // The fields so far take 241 bytes: 29 common, 4 sample header size, 96 keymap, 96 for both
  // envelopes, 16 for the rest. Adding or removing a field above must change this number, or the
  // header stops matching its stated 263.
  out.Zeros(kInstrumentHeaderSize - 241);  // reserved

  for (const XmSample& s : ins.samples) {
    const bool looped = s.loop != XmLoop::None;
    out.U32(Bytes(s, static_cast<std::uint32_t>(s.frames.size())));
    out.U32(looped ? Bytes(s, s.loopStart) : 0);
    out.U32(looped ? Bytes(s, s.loopLength) : 0);
    out.U8(s.volume);
    out.U8(static_cast<std::uint8_t>(s.finetune));
    // Loop kind in the low bits, sample width in bit 4: a 16-bit ping-pong sample gives 0x12.
    out.U8(static_cast<std::uint8_t>(s.loop) | (s.eightBit ? 0 : kSample16Bit));
    out.U8(s.panning);
    out.U8(static_cast<std::uint8_t>(s.relativeNote));
    out.U8(0);  // plain delta coding
    out.Text(s.name, kSampleNameBytes);
  }
  // Data starts only after the last sample header and keeps the header order, as readers match the
  // two by position and length.
  for (const XmSample& s : ins.samples) out.Append(s.eightBit ? DeltaCode8(s.frames) : DeltaCode16(s.frames));
}

}  // namespace

// Starts from zero on each call, so every sample decodes on its own. Unsigned arithmetic makes
// large steps wrap: 32767 followed by -32768 stores a difference of 1.
std::vector<std::uint8_t> DeltaCode16(const std::vector<std::int16_t>& frames) {
  std::vector<std::uint8_t> data;
  data.reserve(2 * frames.size());
  Out out{data};
  std::uint16_t previous = 0;
  for (std::int16_t f : frames) {
    const std::uint16_t value = static_cast<std::uint16_t>(f);
    out.U16(static_cast<std::uint16_t>(value - previous));  // wraps as the reader's sum does
    previous = value;
  }
  return data;
}

// Takes differences between the reduced bytes, not the 16-bit frames, so rounding does not build
// up. Frames 0x1234 and -1 become 0x12 and 0xFF, stored as 12 ED.
std::vector<std::uint8_t> DeltaCode8(const std::vector<std::int16_t>& frames) {
  std::vector<std::uint8_t> data;
  data.reserve(frames.size());
  std::uint8_t previous = 0;
  for (std::int16_t f : frames) {
    // Arithmetic shift keeps the sign: the high byte of the 16-bit frame.
    const std::uint8_t value = static_cast<std::uint8_t>(static_cast<std::int8_t>(f >> 8));
    data.push_back(static_cast<std::uint8_t>(value - previous));
    previous = value;
  }
  return data;
}

std::vector<std::uint8_t> WriteXm(const XmModule& m) {
  Check(m);
  std::vector<std::uint8_t> bytes;
  Out out{bytes};
  // Leaves out the terminating zero, which would shift every later field by one byte.
  out.Text(kSignature, sizeof kSignature - 1);
  out.Text(m.name, kNameBytes);
  out.U8(0x1A);
  out.Text(m.tracker, kNameBytes);
  out.U16(kVersion);
  // This field sits at offset 60, so the first pattern begins at 60 + 276 = 336.
  out.U32(kHeaderSize);
  out.U16(static_cast<unsigned>(m.order.size()));
  out.U16(static_cast<unsigned>(m.restartPosition));
  out.U16(static_cast<unsigned>(m.channels));
  out.U16(static_cast<unsigned>(m.patterns.size()));
  out.U16(static_cast<unsigned>(m.instruments.size()));
  out.U16(m.linearFrequencies ? 1 : 0);
  out.U16(static_cast<unsigned>(m.speed));
  out.U16(static_cast<unsigned>(m.bpm));
  for (int i = 0; i < kOrderTableBytes; ++i) out.U8(i < static_cast<int>(m.order.size()) ? m.order[i] : 0);

  for (const XmPattern& pat : m.patterns) {
    const std::vector<std::uint8_t> packed = PackPattern(pat);
    out.U32(kPatternHeaderSize);
    out.U8(0);  // packing type
    out.U16(static_cast<unsigned>(pat.rows));
    // Fits 16 bits even at the limits: 256 rows of 32 channels at 6 bytes a cell make 49152.
    out.U16(static_cast<unsigned>(packed.size()));
    out.Append(packed);
  }
  for (const XmInstrument& ins : m.instruments) WriteInstrument(out, ins);
  return bytes;
}

}  // namespace orb::xm
