// The byte order of Windows' file formats (bitmaps, RIFF/WAV) and of
// Extended Modules: least significant byte first, whatever the host.
#pragma once
#include <cstdint>
#include <vector>

inline std::uint16_t GetLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return GetLe16(p) | static_cast<std::uint32_t>(GetLe16(p + 2)) << 16;
}

inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe16(p, static_cast<std::uint16_t>(v));
  PutLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void AppendLe16(std::vector<std::uint8_t>& Out, std::uint16_t v) {
  Out.push_back(static_cast<std::uint8_t>(v));
  Out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<std::uint8_t>& Out, std::uint32_t v) {
  AppendLe16(Out, static_cast<std::uint16_t>(v));
  AppendLe16(Out, static_cast<std::uint16_t>(v >> 16));
}
