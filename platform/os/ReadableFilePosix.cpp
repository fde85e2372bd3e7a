/*
 * Opens a path on a POSIX system, checks through the open descriptor what it turned out to be, and
 * hands out its bytes piece by piece; the descriptor belongs to the object and is closed with it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/ReadableFile.h"

TReadableFile::~TReadableFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool TReadableFile::Open(const std::string& Path, std::uint64_t& Size, std::string& Why) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
  // refuse it.
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Why = ErrorWords(errno), false;
  // Kept before the checks, so that the destructor closes the descriptor when one of them refuses
  // the file.
  handle_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0) return Why = ErrorWords(errno), false;
  if (S_ISDIR(st.st_mode)) return Why = "is a directory", false;
  if (!S_ISREG(st.st_mode)) return Why = "not a regular file", false;
  Size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::int64_t TReadableFile::Read(std::uint8_t* Into, std::size_t Room, std::string& Why) {
  for (;;) {
    const ssize_t r = read(static_cast<int>(handle_), Into, Room);
    if (r >= 0) return r;
    // A read interrupted by a signal before it got anything is simply tried again.
    if (errno != EINTR) return Why = ErrorWords(errno), -1;
  }
}
