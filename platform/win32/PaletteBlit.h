// Turns a run of 8-bit colour indices into 32-bit 0x00RRGGBB pixels.
#pragma once
#include <cstdint>

// Lut holds the 256 colours, reserved byte already cleared.
void PaletteBlitRow(const std::uint8_t* src, std::uint32_t* dst, int count,
                    const std::uint32_t* lut);
