/*
 * Keeps a bitmap's pixels usable wherever they currently lie. The canvas's device context records
 * the place: the bitmap's own memory at first, then a window's after MoveTo or FollowTo. A picture
 * held in 8 bits is resolved before its pixels are handed out or copied. TPicture owns one such
 * bitmap and loads it from a file.
 */
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/vcl/PixelLoan.h"
#include "platform/win32/IndexedPicture.h"

// Negative sides become 0. The pixel store is sized from the clamped members, which must therefore
// stay declared before it.
TBitmap::TBitmap(int AWidth, int AHeight)
    : width_(std::max(AWidth, 0)),
      height_(std::max(AHeight, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, clBlack) {
  canvas_.dc_.Pixels = pixels_.data();
  canvas_.dc_.Width = width_;
  canvas_.dc_.Height = height_;
  canvas_.dc_.Pitch = width_;
}

TBitmap::~TBitmap() {
  // The loan may outlive the bitmap and must not keep a pointer to it.
  if (loan_ != nullptr) loan_->borrower_ = nullptr;
  // A picture kept in 8 bits goes with the bitmap it was drawn on.
  if (canvas_.dc_.Indexed != nullptr) {
    canvas_.dc_.Indexed->Indices = nullptr;
    canvas_.dc_.Indexed->Elsewhere = nullptr;
  }
}

std::uint32_t* TBitmap::Pixels() {
  ResolveIndexed(canvas_.dc_);
  return canvas_.dc_.Pixels;
}

void TBitmap::MoveTo(std::uint32_t* Memory, int Pitch, int Scale, TIndexedPicture* Indexed) {
  TDeviceContext& dc = canvas_.dc_;
  // The copy below reads 32-bit pixels, so an 8-bit picture has to be resolved first, while the
  // old place is still set.
  ResolveIndexed(dc);
  dc.Indexed = Indexed;
  if (Memory == dc.Pixels && Pitch == dc.Pitch && Scale == dc.Scale) return;
  if (dc.Scale == 1 && Scale == 1 && dc.Pitch == width_ && Pitch == width_) {
    std::copy(dc.Pixels, dc.Pixels + pixels_.size(), Memory);
  } else {
    // Each pixel from the top-left of its block where it is, into a whole
    // block where it goes.
    for (int y = 0; y < height_; ++y) {
      // Going from scale 1 to 3, pixel 2 fills words 6 to 8 of its block's first row, which is
      // then copied to the two rows below. Going back, every third word of every third row is
      // read.
      const std::uint32_t* from = dc.Pixels + static_cast<std::ptrdiff_t>(y) * dc.Scale * dc.Pitch;
      std::uint32_t* to = Memory + static_cast<std::ptrdiff_t>(y) * Scale * Pitch;
      for (int x = 0; x < width_; ++x)
        std::fill(to + x * Scale, to + (x + 1) * Scale, from[x * dc.Scale]);
      for (int k = 1; k < Scale; ++k) std::copy(to, to + width_ * Scale, to + k * Pitch);
    }
  }
  dc.Pixels = Memory;
  dc.Pitch = Pitch;
  dc.Scale = Scale;
}

bool TBitmap::FollowTo(std::uint32_t* Memory, TIndexedPicture& Indexed) {
  TDeviceContext& dc = canvas_.dc_;
  if (dc.Indexed != &Indexed || dc.Scale != 1 || dc.Pitch != width_) return false;
  if (Memory == dc.Pixels) return true;
  // The picture lies in one place at a time: one still elsewhere comes in
  // first.
  if (Indexed.Elsewhere != nullptr) ResolveIndexed(dc);
  // With Indices set the picture is in the indices; otherwise its pixels stay behind, and
  // Elsewhere remembers where.
  if (Indexed.Indices == nullptr) Indexed.Elsewhere = dc.Pixels;
  dc.Pixels = Memory;
  return true;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  const auto dot = FileName.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : FileName.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext != ".bmp")
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  // A throwing load leaves before the assignment, so the old graphic survives.
  graphic_ = LoadBitmapFile(FileName);
}
