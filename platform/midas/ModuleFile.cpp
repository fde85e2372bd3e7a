/*
 * Reads a module file whole and checks that an Extended Module is not cut short. The check walks
 * the sizes the file declares, first the main header, then the patterns, then the instruments with
 * their samples, adding them to one running offset. Nothing is decoded; a read past the end means
 * incomplete.
 */
#include "platform/midas/ModuleFile.h"

#include <cstring>

#include "platform/os/LittleEndian.h"
#include "platform/os/WholeFile.h"

bool ReadModuleFile(const char* Path, std::vector<std::uint8_t>& Bytes, std::string& Why) {
  Bytes.clear();
  if (Path == nullptr) return Why = "no file name", false;
  if (!ReadWholeFile(Path, kMaxModuleBytes, Bytes, Why)) return false;
  if (Bytes.empty()) return Why = "empty file", false;
  return true;
}

namespace {
constexpr char kXmSignature[] = "Extended Module: ";
constexpr std::size_t kXmSignatureLength = sizeof(kXmSignature) - 1;
constexpr std::uint64_t kXmVersion = 0x0104;
constexpr std::uint64_t kXmVersionAt = 58;
constexpr std::uint64_t kXmHeaderSizeAt = 60;
constexpr std::uint64_t kXmPatternCountAt = 70;
constexpr std::uint64_t kXmInstrumentCountAt = 72;
constexpr std::uint64_t kXmPackedSizeAt = 7;     // in a pattern header
constexpr std::uint64_t kXmSampleCountAt = 27;   // in an instrument header
constexpr std::uint64_t kXmSampleHeaderAt = 29;  // in an instrument header
constexpr std::uint64_t kXmMaxPatterns = 256;
constexpr std::uint64_t kXmMaxInstruments = 128;
constexpr std::uint64_t kXmMaxSamples = 256;  // per instrument; bounds the walk

struct TLittleEndian {
  const std::vector<std::uint8_t>& b;
  // Leaves v alone when the read would cross the end. The offset cannot wrap: with the counts
  // capped, 128 * 256 samples adding under 2^33 each stay near 2^48.
  bool Get(std::uint64_t at, int bytes, std::uint64_t& v) const {
    if (at + bytes > b.size()) return false;
    v = bytes == 2 ? GetLe16(b.data() + at) : GetLe32(b.data() + at);
    return true;
  }
};
}  // namespace

bool ExtendedModuleComplete(const std::vector<std::uint8_t>& Bytes) {
  if (Bytes.size() < kXmSignatureLength ||
      std::memcmp(Bytes.data(), kXmSignature, kXmSignatureLength) != 0)
    return true;
  const TLittleEndian le{Bytes};
  std::uint64_t version = 0, headerSize = 0, patterns = 0, instruments = 0;
  if (!le.Get(kXmVersionAt, 2, version)) return false;
  if (version != kXmVersion) return true;  // older layouts: the decoder's call
  if (!le.Get(kXmHeaderSizeAt, 4, headerSize) ||
      !le.Get(kXmPatternCountAt, 2, patterns) ||
      !le.Get(kXmInstrumentCountAt, 2, instruments))
    return false;
  if (patterns > kXmMaxPatterns || instruments > kXmMaxInstruments) return false;

  // The header size counts from its own field: 276 puts the first pattern at 60 + 276 = 336.
  std::uint64_t at = kXmHeaderSizeAt + headerSize;
  for (std::uint64_t p = 0; p < patterns; ++p) {
    std::uint64_t headerLength = 0, packed = 0;
    if (!le.Get(at, 4, headerLength) || !le.Get(at + kXmPackedSizeAt, 2, packed))
      return false;
    at += headerLength + packed;
  }
  for (std::uint64_t i = 0; i < instruments; ++i) {
    std::uint64_t headerLength = 0, samples = 0, sampleHeader = 0;
    if (!le.Get(at, 4, headerLength) || !le.Get(at + kXmSampleCountAt, 2, samples))
      return false;
    if (samples > kXmMaxSamples) return false;
    if (samples > 0 && !le.Get(at + kXmSampleHeaderAt, 4, sampleHeader)) return false;
    at += headerLength;
    std::uint64_t data = 0;
    // The headers of an instrument's samples come together, then their data: two 40-byte headers
    // with lengths 100 and 50 move the offset by 80 here and 150 after the loop.
    for (std::uint64_t s = 0; s < samples; ++s, at += sampleHeader) {
      std::uint64_t length = 0;
      if (!le.Get(at, 4, length)) return false;
      data += length;  // in bytes, whatever the sample width
    }
    at += data;
  }
  // No read follows the last jump, so it is checked here; bytes left over are accepted.
  return at <= Bytes.size();
}
