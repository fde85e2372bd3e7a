/*
 * Reads a regular file whole into memory under a size cap, or says in words why not. The outer
 * function owns the descriptor and empties the bytes on failure; the inner one checks the opened
 * file, then reads until end of file, whatever size fstat gave.
 */
#include "win32/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

std::string ErrnoWords() {
  std::string why = std::strerror(errno);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

bool ReadOpen(int fd, std::uint64_t MaxBytes, std::vector<std::uint8_t>& Bytes,
              std::string& Why) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Why = ErrnoWords(), false;
  if (S_ISDIR(st.st_mode)) return Why = "is a directory", false;
  if (!S_ISREG(st.st_mode)) return Why = "not a regular file", false;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > MaxBytes)
    return Why = "file too large", false;

  Bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  std::vector<std::uint8_t> more;  // whatever comes after the size fstat gave
  for (;;) {
    std::uint8_t* into = Bytes.data() + got;
    std::size_t room = Bytes.size() - got;
    // A full buffer is not yet the end: a 10-byte file takes a second read, into more, whose 0
    // ends the loop.
    if (room == 0) {
      more.resize(kReadChunk);
      into = more.data();
      room = more.size();
    }
    const ssize_t r = read(fd, into, room);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Why = ErrnoWords(), false;
    }
    if (r == 0) break;
    if (into == more.data()) {
      if (Bytes.size() + static_cast<std::size_t>(r) > MaxBytes)
        return Why = "file too large", false;
      Bytes.insert(Bytes.end(), more.begin(), more.begin() + r);
    }
    got += static_cast<std::size_t>(r);
  }
  // A file that shrank after fstat ends early; this cuts off the unread tail.
  Bytes.resize(got);
  return true;
}
}  // namespace

bool ReadWholeFile(const std::string& Path, std::uint64_t MaxBytes,
                   std::vector<std::uint8_t>& Bytes, std::string& Why) {
  Bytes.clear();
  // O_NONBLOCK keeps a FIFO with no writer from blocking the open before ReadOpen can refuse it.
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Why = ErrnoWords();
    return false;
  }
  const bool ok = ReadOpen(fd, MaxBytes, Bytes, Why);
  close(fd);
  if (!ok) Bytes.clear();
  return ok;
}
