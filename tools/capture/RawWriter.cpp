#include "RawWriter.h"

#include <cerrno>
#include <cstring>

bool TRawWriter::Open(const std::string& Path, std::string& Error) {
  path_ = Path;
  if (Path == "-") {
    file_ = stdout;
    ownsFile_ = false;
  } else {
    file_ = std::fopen(Path.c_str(), "wbe");
    ownsFile_ = true;
  }
  if (file_ == nullptr) {
    Error = "cannot write \"" + Path + "\": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TRawWriter::Write(const std::uint32_t* Pixels, int Width, int Height) {
  if (file_ == nullptr) return false;
  row_.resize(static_cast<std::size_t>(Width) * 3);
  for (int y = 0; y < Height; ++y) {
    const std::uint32_t* src = Pixels + static_cast<std::size_t>(y) * Width;
    std::uint8_t* out = row_.data();
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t p = src[x];
      out[3 * x + 0] = static_cast<std::uint8_t>(p >> 16);
      out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      out[3 * x + 2] = static_cast<std::uint8_t>(p);
    }
    if (std::fwrite(row_.data(), 1, row_.size(), file_) != row_.size())
      return false;
  }
  ++frames_;
  return true;
}

bool TRawWriter::Close(std::string& Error) {
  if (file_ == nullptr) return true;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (ownsFile_ && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) Error = "cannot write \"" + path_ + "\": " + std::strerror(errno);
  return ok;
}
