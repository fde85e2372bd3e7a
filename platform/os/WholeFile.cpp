/*
 * Reads a regular file into a byte vector under a cap. ReadWholeFile opens it and passes the size
 * the system gave to ReadOpen, which fills a buffer of that size and goes on reading until a read
 * gives 0, since the file may have changed in between.
 */
#include "platform/os/WholeFile.h"

#include <cctype>
#include <cstring>

#include "platform/os/ReadableFile.h"

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

bool ReadOpen(TReadableFile& File, std::uint64_t Size, std::uint64_t MaxBytes,
              std::vector<std::uint8_t>& Bytes, std::string& Why) {
  // Tested before the buffer is sized, so that an oversized file costs no memory.
  if (Size > MaxBytes) return Why = "file too large", false;

  Bytes.resize(static_cast<std::size_t>(Size));
  std::size_t got = 0;
  std::vector<std::uint8_t> more;  // whatever comes after the size the system gave
  for (;;) {
    std::uint8_t* into = Bytes.data() + got;
    std::size_t room = Bytes.size() - got;
    // The expected bytes are in. Further ones go through a side buffer, so that Bytes grows only
    // by what was really read and only within the cap.
    if (room == 0) {
      more.resize(kReadChunk);
      into = more.data();
      room = more.size();
    }
    const std::int64_t r = File.Read(into, room, Why);
    if (r < 0) return false;
    if (r == 0) break;
    if (into == more.data()) {
      if (Bytes.size() + static_cast<std::size_t>(r) > MaxBytes)
        return Why = "file too large", false;
      Bytes.insert(Bytes.end(), more.begin(), more.begin() + r);
    }
    got += static_cast<std::size_t>(r);
  }
  // A file that shrank gave fewer bytes than its size; the unused tail is cut off.
  Bytes.resize(got);
  return true;
}
}  // namespace

std::string ErrorWords(int Errno) {
  std::string why = std::strerror(Errno);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

bool ReadWholeFile(const std::string& Path, std::uint64_t MaxBytes,
                   std::vector<std::uint8_t>& Bytes, std::string& Why) {
  Bytes.clear();
  TReadableFile file;
  std::uint64_t size = 0;
  if (!file.Open(Path, size, Why)) return false;
  const bool ok = ReadOpen(file, size, MaxBytes, Bytes, Why);
  if (!ok) Bytes.clear();
  return ok;
}
