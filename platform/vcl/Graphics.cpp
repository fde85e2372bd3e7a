#include "vcl/Graphics.h"

#include <algorithm>
#include <cctype>
#include <vector>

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
  if (loan_ != nullptr) loan_->borrower_ = nullptr;
}

void TBitmap::MoveTo(std::uint32_t* Memory) {
  if (Memory == Pixels()) return;
  std::copy(Pixels(), Pixels() + pixels_.size(), Memory);
  canvas_.dc_.Pixels = Memory;
}

void TPixelLoan::Lend(TBitmap& Bitmap, std::uint32_t* Memory) {
  Revoke();
  if (Bitmap.loan_ != nullptr) Bitmap.loan_->Revoke();
  Bitmap.MoveTo(Memory);
  Bitmap.loan_ = this;
  borrower_ = &Bitmap;
}

void TPixelLoan::Revoke() {
  if (borrower_ == nullptr) return;
  borrower_->MoveTo(borrower_->pixels_.data());
  borrower_->loan_ = nullptr;
  borrower_ = nullptr;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  const auto dot = FileName.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : FileName.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext != ".bmp")
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  graphic_ = LoadBitmapFile(FileName);
}
