// The few Win32 types and calls the show reaches: a top-down 8-bit DIB drawn
// onto a device context, and a non-blocking poll of the GUI thread's queue.
#pragma once
#include <cstdint>
#include <functional>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;

// One colour-table entry, in memory order blue, green, red, reserved; read as
// a little-endian 32-bit word it is 0xRRGGBB with the reserved byte on top.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows stored top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr int kColorTableSize = 256;

// Header followed directly by a full 256-entry colour table.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[kColorTableSize];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

// An 8-bit picture as it was drawn onto a surface that keeps it so (see
// TDeviceContext::Indexed): its indices, rows top-down and Width apart, and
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
};

// A device context: a 32-bit surface, one 0x00RRGGBB word per pixel, rows
// top-down, Pitch words from one row to the next. Its mapping mode may
// magnify: each logical unit is then a Scale by Scale block of pixels, as a
// viewport extent Scale times the window extent makes it. Width and Height
// are logical; Pixels is where logical (0, 0) lies.
struct TDeviceContext {
  std::uint32_t* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Pitch = 0;
  std::int32_t Scale = 1;
  // Set by an owner that reads the surface back in 8 bits, a recording: a
  // draw of a whole top-down 8-bit DIB that covers the surface exactly,
  // unscaled, then lands there as it is, and Pixels do not hold that picture
  // until ResolveIndexed converts it. Any other draw resolves it first, and
  // so must whoever reads or writes Pixels directly meanwhile.
  TIndexedPicture* Indexed = nullptr;
};
using HDC = TDeviceContext*;

// Converts the 8-bit picture that dc holds, if it holds one, into its
// pixels, which hold it from then on.
void ResolveIndexed(TDeviceContext& dc);

// Draws a DIB onto dc. Supported: 8 bits per pixel, DIB_RGB_COLORS, SRCCOPY,
// destination size equal to source size in logical units (no stretching but
// the device context's own magnification), top-down or bottom-up; the
// destination is clipped to the device context. Returns the number of rows
// drawn, or 0 for what it does not support.
int StretchDIBits(HDC dc, int xDest, int yDest, int DestWidth, int DestHeight,
                  int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

using HWND = void*;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  DWORD time = 0;
};

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// Polls the GUI thread's queue once without waiting. Only the form the show
// uses is supported: any window (nullptr), every message (0, 0), PM_REMOVE.
BOOL PeekMessageA(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax,
                  UINT removeMsg);

// The window layer owns the queue; it installs its poll here. Without one,
// the queue is always empty.
using TMessagePoll = bool (*)(MSG& msg);
void SetMessagePoll(TMessagePoll poll);
