/*
 * Writes 16-bit PCM sound as a WAV file through out_, a fixed header followed by the samples.
 * Start must come first, since the header takes the opening bytes; Write then appends blocks, and
 * Finish puts the final sizes into the header where the output can go back. The frames_ count ties
 * them together: Write advances it, and both the length limit and the final sizes come from it.
 */
#include "tools/capture/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/midas/MidasOutput.h"
#include "platform/os/LittleEndian.h"

namespace {
constexpr std::size_t kHeaderBytes = 44;
constexpr std::uint32_t kBytesPerFrame = kMusicChannels * sizeof(std::int16_t);
// The RIFF size field holds the data size plus 36.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
// Both size fields of a stream whose length is not known.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

void MakeHeader(std::uint8_t* h, std::uint32_t riffBytes, std::uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  PutLe32(h + 4, riffBytes);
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

bool TWavWriter::Start(std::string& Error) {
  std::uint8_t header[kHeaderBytes];
  // Output that can go back starts as a valid empty WAV, sizes 36 and 0, until Finish.
  if (!out_.CanGoBack())
    MakeHeader(header, kUnknownSize, kUnknownSize);
  else
    MakeHeader(header, 36, 0);
  if (out_.Write(header, kHeaderBytes)) return true;
  Error = out_.WriteError(errno);
  return false;
}

bool TWavWriter::Write(const std::int16_t* Samples, std::size_t Frames, std::string& Error) {
  // Checked before anything is written, so a refused block leaves the output and frames_ as they
  // were.
  if (static_cast<std::uint64_t>(frames_ + Frames) * kBytesPerFrame > kMaxDataBytes) {
    Error = "the sound is too long for a WAV file: \"" + out_.Path() + "\"";
    return false;
  }
  // Little-endian on disk whatever the host.
  std::uint8_t buf[4096];
  std::size_t done = 0;
  while (done < Frames * kMusicChannels) {
    // Counted in samples, not frames: at most 2048 per pass, filling the 4096-byte buffer.
    const std::size_t n = std::min(sizeof(buf) / 2, Frames * kMusicChannels - done);
    for (std::size_t k = 0; k < n; ++k)
      PutLe16(buf + 2 * k, static_cast<std::uint16_t>(Samples[done + k]));
    if (!out_.Write(buf, 2 * n)) {
      Error = out_.WriteError(errno);
      return false;
    }
    done += n;
  }
  frames_ += static_cast<std::int64_t>(Frames);
  return true;
}

bool TWavWriter::Finish(std::string& Error) {
  if (!out_.CanGoBack()) return true;
  // Write's limit makes this cast fit, and 36 more at most reaches 0xFFFFFFFF.
  const auto dataBytes = static_cast<std::uint32_t>(frames_ * kBytesPerFrame);
  std::uint8_t header[kHeaderBytes];
  MakeHeader(header, 36 + dataBytes, dataBytes);
  if (out_.WriteAt(header, kHeaderBytes, 0)) return true;
  Error = out_.WriteError(errno);
  return false;
}

std::int64_t TWavWriter::Bytes() const {
  return static_cast<std::int64_t>(kHeaderBytes) + frames_ * kBytesPerFrame;
}
