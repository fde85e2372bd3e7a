// Little-endian reads of a written module, for checking its layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/LittleEndian.h"

namespace orb::xm::test {

inline unsigned U8(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at); }
inline unsigned U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return GetLe16(&b.at(at + 1) - 1);
}
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return GetLe32(&b.at(at + 3) - 3);
}
inline std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + at, b.begin() + at + n);
}

// Offset of the first instrument: past the header and every pattern.
inline std::size_t FirstInstrument(const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kHeaderStart = 60;
  std::size_t at = kHeaderStart + U32(b, kHeaderStart);
  for (unsigned p = 0; p < U16(b, 70); ++p) at += U32(b, at) + U16(b, at + 7);
  return at;
}

}  // namespace orb::xm::test
