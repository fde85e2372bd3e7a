#include "RawWriter.h"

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
  return true;
}

bool TRawWriter::Write(const std::uint32_t* Pixels, int Width, int Height) {
  if (file_ == nullptr) return false;
  const std::size_t count = static_cast<std::size_t>(Width) * Height;
  frame_.resize(count * 3);
  PackRgb24(Pixels, count, frame_.data());
  if (std::fwrite(frame_.data(), 1, frame_.size(), file_) != frame_.size())
    return false;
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
