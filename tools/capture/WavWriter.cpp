#include "WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "midas/MidasOutput.h"
#include "win32/LittleEndian.h"

namespace {
constexpr std::size_t kHeaderBytes = 44;
constexpr std::uint32_t kBytesPerFrame = kMusicChannels * sizeof(std::int16_t);
// The RIFF size field holds the data size plus 36.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;


void MakeHeader(std::uint8_t* h, std::uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  PutLe32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);  // size of the format chunk
  PutLe16(h + 20, 1);   // PCM
  PutLe16(h + 22, kMusicChannels);
  PutLe32(h + 24, kMusicRate);
  PutLe32(h + 28, kMusicRate * kBytesPerFrame);
  PutLe16(h + 32, kBytesPerFrame);
  PutLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataBytes);
}
}  // namespace

bool TWavWriter::Open(const std::string& Path, std::string& Error) {
  if (!MakePendingFile(Path, pending_, Error)) return false;
  file_ = fdopen(pending_.Fd, "wb");
  if (file_ == nullptr) {
    Error = "cannot write \"" + Path + "\": " + std::strerror(errno);
    AbandonPendingFile(pending_);
    return false;
  }
  pending_.Fd = -1;  // the stream owns it now
  std::uint8_t header[kHeaderBytes];
  MakeHeader(header, 0);
  return std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes;
}

bool TWavWriter::Write(const std::int16_t* Samples, std::size_t Frames) {
  if (file_ == nullptr) return false;
  if (static_cast<std::uint64_t>(frames_ + Frames) * kBytesPerFrame > kMaxDataBytes) {
    tooLong_ = true;
    return false;
  }
  // Little-endian on disk whatever the host.
  std::uint8_t buf[4096];
  std::size_t done = 0;
  while (done < Frames * kMusicChannels) {
    const std::size_t n = std::min(sizeof(buf) / 2, Frames * kMusicChannels - done);
    for (std::size_t k = 0; k < n; ++k)
      PutLe16(buf + 2 * k, static_cast<std::uint16_t>(Samples[done + k]));
    if (std::fwrite(buf, 2, n, file_) != n) return false;
    done += n;
  }
  frames_ += static_cast<std::int64_t>(Frames);
  return true;
}

bool TWavWriter::Close(std::string& Error) {
  if (file_ == nullptr) return true;
  std::uint8_t header[kHeaderBytes];
  MakeHeader(header, static_cast<std::uint32_t>(frames_ * kBytesPerFrame));
  bool ok = !tooLong_ && !std::ferror(file_) && std::fseek(file_, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes &&
            std::fflush(file_) == 0;
  const int err = errno;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) {
    Error = tooLong_ ? "the sound is too long for a WAV file: \"" + pending_.Target + "\""
                     : "cannot write \"" + pending_.Target + "\": " + std::strerror(err);
    AbandonPendingFile(pending_);
    return false;
  }
  return CommitPendingFile(pending_, Error);
}

void TWavWriter::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  AbandonPendingFile(pending_);
}
