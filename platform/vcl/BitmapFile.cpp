// Windows bitmap files: the whole file is read into memory, within a size
// cap, and decoded from there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>
#include <vector>

#include "vcl/BitmapDecode.h"
#include "vcl/Graphics.h"

namespace {
// The largest picture at 32 bits per pixel, with room for the largest
// headers, masks and palette.
constexpr std::uint64_t kMaxFileSize =
    std::uint64_t{kMaxBitmapSide} * kMaxBitmapSide * 4 + 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

[[noreturn]] void Fail(const std::string& FileName, std::string why) {
  throw EFOpenError(BitmapErrorText(FileName, why));
}

[[noreturn]] void FailErrno(const std::string& FileName) {
  std::string why = std::strerror(errno);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  Fail(FileName, why);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Never blocks: a FIFO or device is opened without waiting and then refused.
std::vector<std::uint8_t> ReadWholeFile(const std::string& FileName) {
  FileDescriptor fd(open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) FailErrno(FileName);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) FailErrno(FileName);
  if (S_ISDIR(st.st_mode)) Fail(FileName, "is a directory");
  if (!S_ISREG(st.st_mode)) Fail(FileName, "not a regular file");
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize)
    Fail(FileName, "file too large");

  // The file may change size while it is read: read to its end, never past
  // the cap.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  std::vector<std::uint8_t> more;  // whatever comes after the size fstat gave
  for (;;) {
    std::uint8_t* into = bytes.data() + got;
    std::size_t room = bytes.size() - got;
    if (room == 0) {
      more.resize(kReadChunk);
      into = more.data();
      room = more.size();
    }
    const ssize_t r = read(fd.get(), into, room);
    if (r < 0) {
      if (errno == EINTR) continue;
      FailErrno(FileName);
    }
    if (r == 0) break;
    if (into == more.data()) {
      if (bytes.size() + static_cast<std::size_t>(r) > kMaxFileSize) Fail(FileName, "file too large");
      bytes.insert(bytes.end(), more.begin(), more.begin() + r);
    }
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}
}  // namespace

std::unique_ptr<TBitmap> LoadBitmapFile(const std::string& FileName) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(FileName);
  return DecodeBitmap(bytes.data(), bytes.size(), FileName);
}
