// Window pictures (0x00RRGGBB words) as packed rgb24 bytes, the form both the
// raw frames and the video encoder take.
#pragma once
#include <cstddef>
#include <cstdint>

// Out holds Count * 3 bytes.
void PackRgb24(const std::uint32_t* Pixels, std::size_t Count, std::uint8_t* Out);
