// The feedback trail: the previous frame shrunk to a third, tiled three by
// three, halved in value.
#pragma once
#include <cstdint>

#include "fastdib/FastDIB.h"

// TrailDIB pixel (x, y) := ScreenDIB pixel ((3x) mod 640, (3y) mod 480) / 2.
void BuildTrail();

// Copies a Width by Height block between two buffers; nothing for a width
// or height of 0 or less. No bounds checks.
void CopyRows(const TFastDIB& Source, TFastDIB& Dest, std::int32_t SourceX,
              std::int32_t SourceY, std::int32_t DestX, std::int32_t DestY,
              std::int32_t Width, std::int32_t Height);
