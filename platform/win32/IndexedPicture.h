// A surface that keeps an 8-bit picture as it was drawn, for an owner that
// reads it back in 8 bits (a recording), or whose picture may lie in other
// memory for a while (a window shown from two images in turn): a draw of a whole top-down 8-bit
// DIB that covers the device context exactly, unscaled, lands in Indexed as
// it is, and the context's Pixels do not hold that picture until
// ResolveIndexed converts it. Any other draw resolves it first, and so must
// whoever reads or writes Pixels directly meanwhile.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/win32/Win32.h"

// The picture a surface keeps: its indices, rows top-down and Width apart, and
// the colours they were drawn through, 0x00RRGGBB.
struct TIndexedPicture {
  // Where the next picture's indices go, Width * Height bytes that no one
  // else touches until the picture after it has been placed; null: that draw
  // is converted into the surface's pixels as any other.
  std::function<std::uint8_t*()> Place;
  // Whether the owner reads each picture on the drawing thread, at the paint
  // that follows its draw: the indices are then copied through this core's
  // cache, where the reader finds them, rather than past it for another core.
  bool ReadHere = false;
  const std::uint8_t* Indices = nullptr;  // the picture held; null: the pixels hold it
  std::uint32_t Colors[kColorTableSize] = {};
  // Or the picture still lies in other memory, of the context's size with
  // rows Width apart, that stays as it is until the context's next draw: an
  // owner that moves the context's pixels on without copying them, for a draw
  // that covers them whole to replace. Null: nowhere else.
  const std::uint32_t* Elsewhere = nullptr;
};

// Brings the picture that dc holds in 8 bits or elsewhere, if it does, into
// its pixels, which hold it from then on.
void ResolveIndexed(TDeviceContext& dc);
