// Colour tables: the green starting ramp, and the per-tick easing towards a
// ramp of the tint colour.
#pragma once
#include <cstdint>

#include "platform/fastdib/FastDIB.h"

// Entry i := red 0, green i, blue 0; the reserved bytes are not written.
void InitGreenPalette(TFastDIB& DIB);

// Moves each channel of entry i about an eighth of the way towards
// i * tint / 256: new = (7 * v + i * t / 256.0) truncated, div 8.
void EaseTint(TFastDIB& DIB, std::uint8_t Red, std::uint8_t Green,
              std::uint8_t Blue);
