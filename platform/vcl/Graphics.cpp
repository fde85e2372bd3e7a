#include "vcl/Graphics.h"

#include <algorithm>
#include <cctype>

TBitmap::TBitmap(int AWidth, int AHeight)
    : width_(std::max(AWidth, 0)),
      height_(std::max(AHeight, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, clBlack) {
  canvas_.dc_.Pixels = pixels_.data();
  canvas_.dc_.Width = width_;
  canvas_.dc_.Height = height_;
  canvas_.dc_.Pitch = width_;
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
