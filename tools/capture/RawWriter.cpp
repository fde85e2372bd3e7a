#include "RawWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Rgb24.h"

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
  // The chunks are large already; a stream buffer would only copy them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool TRawWriter::Write(const std::uint32_t* Pixels, int Width, int Height) {
  if (file_ == nullptr) return false;
  const std::size_t rowPixels = static_cast<std::size_t>(Width);
  chunk_.resize(rowPixels * kChunkRows * 3);
  for (int y = 0; y < Height; y += kChunkRows) {
    const std::size_t count = rowPixels * static_cast<std::size_t>(std::min(kChunkRows, Height - y));
    PackRgb24(Pixels + rowPixels * static_cast<std::size_t>(y), count, chunk_.data());
    if (std::fwrite(chunk_.data(), 1, count * 3, file_) != count * 3) return false;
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
