/*
 * Holds WriteXm to the module's byte layout and to its limits. SmallModule builds one tiny valid
 * module; the layout test writes it and walks the bytes from header to pattern, instrument, sample
 * headers and sample data, deriving later offsets from the sizes before them. The refusal test
 * spoils a copy in one way at a time and expects std::invalid_argument. Undelta16 plays the
 * reader's part, so 16-bit samples are compared after decoding.
 */
#include "tools/xmwriter/XmWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/xmwriter/XmBytes.h"

namespace orb::xm {
namespace {

using test::Text;
using test::U16;
using test::U32;
using test::U8;

// Two channels, one pattern of two rows, one instrument holding a looped
// 16-bit sample and an 8-bit one.
XmModule SmallModule() {
  // The refusal cases lean on these counts: two orders, one pattern, one instrument, three
  // envelope points. Adding a second pattern, for example, would make order entry 1 valid and
  // break its case.
  XmModule m;
  m.name = "small";
  m.tracker = "tests";
  m.channels = 2;
  m.speed = 5;
  m.bpm = 99;
  m.restartPosition = 1;
  m.order = {0, 0};
  XmPattern p;
  p.rows = 2;
  // Row by row across both channels, one cell for each way of packing: full, empty, note only, and
  // an effect whose parameter is zero.
  p.cells = {{49, 1, 0x50, 0x0A, 0x0F}, {}, {kKeyOff, 0, 0, 0, 0}, {0, 0, 0, 3, 0}};
  m.patterns = {p};
  XmInstrument ins;
  ins.name = "voice";
  ins.volumeEnvelope = {{{0, 64}, {5, 32}, {9, 0}}, 1};
  ins.fadeout = 0x123;
  XmSample wide;
  wide.frames = {0, 1000, -1000, 32767, -32768, 5};
  wide.loop = XmLoop::Forward;
  wide.loopStart = 1;
  wide.loopLength = 4;
  wide.relativeNote = -3;
  wide.finetune = -20;
  XmSample narrow;
  narrow.frames = {256, -256, 0x7F00};
  narrow.eightBit = true;
  ins.samples = {wide, narrow};
  m.instruments = {ins};
  return m;
}

std::vector<std::int16_t> Undelta16(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  std::vector<std::int16_t> out;
  std::uint16_t sum = 0;
  // The sum is unsigned 16-bit, so it wraps modulo 65536 and undoes differences too large for a
  // signed 16-bit value.
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::int16_t>(sum += U16(b, at + 2 * i)));
  return out;
}

TEST(XmWriter, LaysOutHeaderPatternAndInstrument) {
  const XmModule m = SmallModule();
  const std::vector<std::uint8_t> b = WriteXm(m);

  EXPECT_EQ(Text(b, 0, 17), "Extended Module: ");
  EXPECT_EQ(Text(b, 17, 5), "small");
  EXPECT_EQ(U8(b, 22), 0u);  // name padded with zeros
  EXPECT_EQ(U8(b, 37), 0x1Au);
  EXPECT_EQ(Text(b, 38, 5), "tests");
  EXPECT_EQ(U16(b, 58), 0x0104u);
  EXPECT_EQ(U32(b, 60), 276u);
  const unsigned header[] = {2, 1, 2, 1, 1, 1, 5, 99};  // length .. bpm
  for (int i = 0; i < 8; ++i) EXPECT_EQ(U16(b, 64 + 2 * i), header[i]) << "header word " << i;
  EXPECT_EQ(U8(b, 80), 0u);
  EXPECT_EQ(U8(b, 81), 0u);

  // The header size counts from its own field at byte 60, so the patterns start at 60 + 276 = 336.
  const std::size_t pat = 336;
  EXPECT_EQ(U32(b, pat), 9u);
  EXPECT_EQ(U8(b, pat + 4), 0u);
  EXPECT_EQ(U16(b, pat + 5), 2u);
  // A leading byte has 0x80 set and one low bit for each field that follows. The full cell is 0x80
  // + 0x1F and five bytes, the empty one just 0x80, and effect 3 gives 0x88 without its zero
  // parameter.
  const std::vector<std::uint8_t> packed = {0x9F, 49, 1, 0x50, 0x0A, 0x0F, 0x80, 0x81, kKeyOff, 0x88, 3};
  ASSERT_EQ(U16(b, pat + 7), packed.size());
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + pat + 9, b.begin() + pat + 9 + packed.size()), packed);

  const std::size_t ins = pat + 9 + packed.size();
  // FirstInstrument follows the sizes stored in the file, so this fails if they disagree with the
  // bytes really written.
  ASSERT_EQ(test::FirstInstrument(b), ins);
  EXPECT_EQ(U32(b, ins), 263u);
  EXPECT_EQ(Text(b, ins + 4, 5), "voice");
  EXPECT_EQ(U16(b, ins + 27), 2u);
  EXPECT_EQ(U32(b, ins + 29), 40u);
  EXPECT_EQ(U16(b, ins + 129 + 4), 5u);  // second envelope point: tick 5, value 32
  EXPECT_EQ(U16(b, ins + 129 + 6), 32u);
  EXPECT_EQ(U8(b, ins + 225), 3u);       // volume points
  EXPECT_EQ(U8(b, ins + 227), 1u);       // sustain point
  EXPECT_EQ(U8(b, ins + 233), 1u | 2u);  // envelope on, sustained
  EXPECT_EQ(U16(b, ins + 239), 0x123u);

  // Both 40-byte sample headers come before any sample data. Frame counts double for the 16-bit
  // sample: 6 frames are 12 bytes, and the loop from frame 1 over 4 frames is 2 and 8.
  const std::size_t s1 = ins + 263, s2 = s1 + 40;
  EXPECT_EQ(U32(b, s1), 12u);  // lengths and loops in bytes
  EXPECT_EQ(U32(b, s1 + 4), 2u);
  EXPECT_EQ(U32(b, s1 + 8), 8u);
  EXPECT_EQ(U8(b, s1 + 14), 0x11u);  // forward loop, 16-bit
  EXPECT_EQ(static_cast<std::int8_t>(U8(b, s1 + 13)), -20);
  EXPECT_EQ(static_cast<std::int8_t>(U8(b, s1 + 16)), -3);
  EXPECT_EQ(U32(b, s2), 3u);
  EXPECT_EQ(U32(b, s2 + 4), 0u);
  EXPECT_EQ(U8(b, s2 + 14), 0u);

  const std::size_t data = s2 + 40;
  EXPECT_EQ(Undelta16(b, data, 6), m.instruments[0].samples[0].frames);
  const std::size_t narrow = data + 12;
  // Each sample's deltas start again from zero, so the first byte is the frame itself. The 8-bit
  // values 1, -1 and 127 are stored as steps 1, 0xFE and 0x80, and the casts below drop the carry
  // as a reader's byte sum would.
  EXPECT_EQ(U8(b, narrow), 1u);                             // 256 >> 8
  EXPECT_EQ(static_cast<std::uint8_t>(U8(b, narrow) + U8(b, narrow + 1)), 0xFFu);  // -256 >> 8
  EXPECT_EQ(static_cast<std::uint8_t>(0xFF + U8(b, narrow + 2)), 0x7Fu);
  EXPECT_EQ(b.size(), narrow + 3);
}

TEST(XmWriter, DeltaCodingWrapsLikeTheReadersSum) {
  // From -32768 to 32767 the step is 65535, stored as 0xFFFF; adding it to 0x8000 and dropping the
  // carry gives 0x7FFF again.
  const std::vector<std::int16_t> frames = {-32768, 32767, -32768, 0, -1, 1, 12345};
  const std::vector<std::uint8_t> coded = DeltaCode16(frames);
  EXPECT_EQ(Undelta16(coded, 0, frames.size()), frames);
}

struct BadCase {
  const char* what;
  std::function<void(XmModule&)> spoil;
};

TEST(XmWriter, RefusesWhatTheFormatCannotHold) {
  const BadCase cases[] = {
      {"no channels", [](XmModule& m) { m.channels = 0; }},
      {"33 channels", [](XmModule& m) { m.channels = 33; }},
      {"order past the patterns", [](XmModule& m) { m.order[1] = 1; }},
      {"restart past the song", [](XmModule& m) { m.restartPosition = 2; }},
      {"empty song", [](XmModule& m) { m.order.clear(); }},
      {"cells short of rows x channels", [](XmModule& m) { m.patterns[0].cells.pop_back(); }},
      {"257 rows", [](XmModule& m) { m.patterns[0].rows = 257; m.patterns[0].cells.resize(514); }},
      {"missing instrument", [](XmModule& m) { m.patterns[0].cells[1].instrument = 2; }},
      {"note past key-off", [](XmModule& m) { m.patterns[0].cells[1].note = 98; }},
      {"loop past the end", [](XmModule& m) { m.instruments[0].samples[0].loopLength = 6; }},
      {"empty loop", [](XmModule& m) { m.instruments[0].samples[0].loopLength = 0; }},
      {"sample volume 65", [](XmModule& m) { m.instruments[0].samples[0].volume = 65; }},
      {"envelope late start", [](XmModule& m) { m.instruments[0].volumeEnvelope.points[0].tick = 1; }},
      {"envelope ticks falling", [](XmModule& m) { m.instruments[0].volumeEnvelope.points[2].tick = 4; }},
      {"sustain past the envelope", [](XmModule& m) { m.instruments[0].volumeEnvelope.sustain = 3; }},
      {"13 envelope points", [](XmModule& m) {
         auto& p = m.instruments[0].volumeEnvelope.points;
         p.clear();
         // Ticks rise from 0 and the sustain point stays in range, which leaves the number of
         // points as the only fault.
         for (std::uint16_t t = 0; t < 13; ++t) p.push_back({t, 10});
       }},
      {"17 samples", [](XmModule& m) { m.instruments[0].samples.resize(17); }},
  };
  for (const BadCase& c : cases) {
    // A fresh module for each case, so that one fault cannot hide whether the next is noticed.
    XmModule m = SmallModule();
    c.spoil(m);
    EXPECT_THROW(WriteXm(m), std::invalid_argument) << c.what;
  }
}

}  // namespace
}  // namespace orb::xm
