#include "tests/music/TestModules.h"

#include <cstring>
#include <fstream>

#include "platform/os/LittleEndian.h"

namespace {
void Put(std::vector<std::uint8_t>& b, std::size_t at, const char* text) {
  std::memcpy(b.data() + at, text, std::strlen(text));
}
void Zeros(std::vector<std::uint8_t>& b, std::size_t n) { b.insert(b.end(), n, 0); }

constexpr int kWaveLength = 64;  // samples in one period of the square wave
}  // namespace

std::vector<std::uint8_t> MakeTestMod(int Rows) {
  constexpr std::size_t kSampleInfoAt = 20, kSampleInfoSize = 30, kSongAt = 950;
  std::vector<std::uint8_t> b(1084 + 1024, 0);
  Put(b, 0, "orb test");
  std::uint8_t* s = b.data() + kSampleInfoAt;  // sample 1
  Put(b, kSampleInfoAt, "square");
  s[22] = 0;
  s[23] = kWaveLength / 2;  // length in words, big-endian
  s[25] = 64;               // volume
  s[29] = kWaveLength / 2;  // loop start 0, loop length the whole sample
  for (int k = 1; k < 31; ++k) b[kSampleInfoAt + k * kSampleInfoSize + 29] = 1;
  b[kSongAt] = 1;      // song length: one order
  b[kSongAt + 1] = 127;
  b[kSongAt + 2] = 0;  // order 0: pattern 0
  Put(b, 1080, "M.K.");
  std::uint8_t* cell = b.data() + 1084;
  constexpr int kPeriod = 428;  // C-2
  cell[0] = kPeriod >> 8;
  cell[1] = kPeriod & 0xFF;
  cell[2] = 1 << 4;  // sample 1
  if (Rows < 64) {   // pattern break on the last row: a short song
    std::uint8_t* last = b.data() + 1084 + (Rows - 1) * 16 + 4;  // channel 2
    last[2] = 0x0D;
    last[3] = 0;
  }
  for (int k = 0; k < kWaveLength; ++k) b.push_back(k < kWaveLength / 2 ? 0x60 : 0xA0);
  return b;
}

std::vector<std::uint8_t> MakeTestXm() {
  std::vector<std::uint8_t> b(60, 0);
  Put(b, 0, "Extended Module: orb test");
  b[37] = 0x1A;
  Put(b, 38, "orb test");
  b[58] = 0x04;
  b[59] = 0x01;
  AppendLe32(b, 276);  // header size
  AppendLe16(b, 1);    // song length
  AppendLe16(b, 0);    // restart
  AppendLe16(b, 2);    // channels
  AppendLe16(b, 1);    // patterns
  AppendLe16(b, 1);    // instruments
  AppendLe16(b, 1);    // linear frequencies
  AppendLe16(b, 6);    // speed
  AppendLe16(b, 125);  // BPM
  Zeros(b, 256);  // order table: pattern 0
  // Pattern: C-4 of instrument 1 in channel 1 on row 0, then nothing.
  const std::vector<std::uint8_t> packed = {0x83, 49, 1, 0x80, 0x80, 0x80,
                                            0x80, 0x80, 0x80, 0x80};
  AppendLe32(b, 9);
  b.push_back(0);
  AppendLe16(b, 4);
  AppendLe16(b, static_cast<std::uint32_t>(packed.size()));
  b.insert(b.end(), packed.begin(), packed.end());
  // Instrument with one sample.
  const std::size_t instrumentAt = b.size();
  AppendLe32(b, 263);
  Zeros(b, 22);
  b.push_back(0);
  AppendLe16(b, 1);
  AppendLe32(b, 40);  // sample header size
  b.resize(instrumentAt + 263, 0);
  // Sample header: 16-bit, forward loop over the whole wave.
  constexpr std::uint32_t kBytes = kWaveLength * 2;
  AppendLe32(b, kBytes);
  AppendLe32(b, 0);
  AppendLe32(b, kBytes);
  b.push_back(64);          // volume
  b.push_back(0);           // finetune
  b.push_back(0x01 | 0x10); // forward loop, 16-bit
  b.push_back(128);         // panning
  b.push_back(0);           // relative note
  b.push_back(0);
  Zeros(b, 22);
  // Sample data, delta coded.
  std::int16_t previous = 0;
  for (int k = 0; k < kWaveLength; ++k) {
    const std::int16_t v = k < kWaveLength / 2 ? 12000 : -12000;
    AppendLe16(b, static_cast<std::uint16_t>(v - previous));
    previous = v;
  }
  return b;
}

void WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
}
