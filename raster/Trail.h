// The feedback trail: the previous frame shrunk to a third, tiled three by
// three, halved in value.
#pragma once
#include <cstdint>

#include "platform/fastdib/FastDIB.h"

// TrailDIB pixel (x, y) := ScreenDIB pixel ((3x) mod 640, (3y) mod 480) / 2.
void BuildTrail();

// Copies a Width by Height block between two buffers; nothing for a width
// or height of 0 or less. No bounds checks. The whole of TrailDIB into a
// buffer of its size is handed over instead of copied: the two swap their
// pixel blocks (each keeps its colour table), since BuildTrail writes every
// pixel of TrailDIB again before anything reads it.
void CopyRows(const TFastDIB& Source, TFastDIB& Dest, std::int32_t SourceX,
              std::int32_t SourceY, std::int32_t DestX, std::int32_t DestY,
              std::int32_t Width, std::int32_t Height);

// The row kernel of BuildTrail comes in one form per instruction set; the
// best one the processor has is used. Each is exposed so it can be checked
// against the others.
enum class TTrailPath { Plain, Ssse3, Avx2 };
bool TrailPathAvailable(TTrailPath Path);
// One 640-byte source row resampled three-fold across and halved, stored
// into each of the three destination rows (the three bands down the frame).
void ResampleTrailRow(TTrailPath Path, const std::uint8_t* Source,
                      std::uint8_t* Band0, std::uint8_t* Band1,
                      std::uint8_t* Band2);
