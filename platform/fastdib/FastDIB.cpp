#include "platform/fastdib/FastDIB.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {
// Rows start on cache lines so whole-row passes stream cleanly.
constexpr std::size_t kPixelAlignment = 64;
// Far above any frame the show makes; keeps a bad size from asking for an
// absurd block.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
}  // namespace

// Aligned operator new rather than aligned_alloc, which Windows' C library
// does not have.
void TFastDIB::TFree::operator()(std::uint8_t* p) const {
  ::operator delete(p, std::align_val_t{kPixelAlignment});
}

TFastDIB::TFastDIB() {
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biCompression = BI_RGB;
}

void TFastDIB::Resize(std::int32_t NewWidth, std::int32_t NewHeight,
                      std::int32_t BitsPerPixel, std::int32_t /*Layout*/) {
  if (BitsPerPixel != 8)
    throw std::runtime_error("TFastDIB: only 8 bits per pixel is supported");
  if (NewWidth <= 0 || NewHeight <= 0 ||
      std::int64_t{NewWidth} * NewHeight > kMaxPixels)
    throw std::runtime_error("TFastDIB: bad bitmap size");

  const std::int32_t stride = ((BitsPerPixel * NewWidth + 31) / 32) * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * NewHeight;
  const std::size_t rounded =
      (bytes + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment;
  // Throws std::bad_alloc when the memory cannot be had.
  auto* block = static_cast<std::uint8_t*>(
      ::operator new(rounded, std::align_val_t{kPixelAlignment}));
  std::memset(block, 0, rounded);
  memory_.reset(block);

  rowTable_.resize(NewHeight);
  for (std::int32_t y = 0; y < NewHeight; ++y)
    rowTable_[y] = block + static_cast<std::size_t>(stride) * y;

  Width = NewWidth;
  Height = NewHeight;
  BitCount = BitsPerPixel;
  Stride = stride;
  Bits = block;
  Rows = rowTable_.data();

  BITMAPINFOHEADER& h = Info.bmiHeader;
  h.biWidth = NewWidth;
  h.biHeight = -NewHeight;  // top-down
  h.biBitCount = static_cast<WORD>(BitsPerPixel);
  h.biSizeImage = static_cast<DWORD>(bytes);
  h.biClrUsed = kColorTableSize;
}

void TFastDIB::SwapPixels(TFastDIB& Other) {
  std::swap(memory_, Other.memory_);
  rowTable_.swap(Other.rowTable_);
  std::swap(Bits, Other.Bits);
  std::swap(Rows, Other.Rows);
}

int TFastDIB::DrawAt(HDC dc, std::int32_t x, std::int32_t y) const {
  return StretchDIBits(dc, x, y, Width, Height, 0, 0, Width, Height, Bits,
                       &Info, DIB_RGB_COLORS, SRCCOPY);
}
