// Plain, literal forms of the frame's passes, for the fast kernels to be
// held against. Slow on purpose: one pixel at a time, as the show's rules
// state them.
#pragma once
#include <cstdint>
#include <random>

#include "platform/fastdib/FastDIB.h"
#include "platform/win32/Win32.h"

// Trail pixel (x, y) := Screen pixel ((3x) mod 640, (3y) mod 480) >> 1.
void ReferenceTrail(const TFastDIB& Screen, TFastDIB& Trail);

// The line stepping with its state in 64-bit floating point, each pixel
// brightened by 48 and capped at 255 through ReadPixel/WritePixel.
void ReferenceGlowLine(int X1, int Y1, int X2, int Y2, TFastDIB& Target);

// Every pixel of Dib through its colour table, reserved byte dropped, into a
// 640 by 480 0x00RRGGBB picture.
void ReferencePresent(const TFastDIB& Dib, std::uint32_t* Pixels);

// A sized 640 by 480 buffer.
struct TTestFrame {
  TFastDIB dib;
  TTestFrame();
  void Fill(std::mt19937& Rng);
};

// Whether two sized buffers hold the same pixels.
bool SamePixels(const TFastDIB& A, const TFastDIB& B);
