#include "OutputFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "StopSignals.h"

namespace {
// As many links as the system itself follows in one name.
constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;

#ifdef O_PATH
constexpr int kDirOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The folder part of Path, with its slash ("" for a bare name), and the rest.
std::string FolderOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}
std::string NameOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// A socket is not opened but connected to.
int ConnectSocket(const std::string& Path) {
  sockaddr_un address{};
  if (Path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::string TempSuffix(int attempt) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto seed = static_cast<unsigned long long>(
                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
              (static_cast<unsigned long long>(getpid()) << 32) ^
              static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull;
  std::string suffix;
  for (int k = 0; k < 6; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    suffix += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return suffix;
}
}  // namespace

TOutputFile::~TOutputFile() { Abandon(); }

std::string TOutputFile::WriteError(int Errno) const {
  return "cannot write \"" + given_ + "\": " + std::strerror(Errno);
}

bool TOutputFile::Resolve(const std::string& Path, std::string& Error) {
  given_ = Path;
  if (Path == "-") {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0) {
      Error = "cannot write to standard output: " + std::string(std::strerror(errno));
      return false;
    }
    kind_ = TKind::StandardOutput;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
  }
  std::string at = Path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (links == kMaxLinks) return Error = Fail(ELOOP), false;
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t n = readlink(at.c_str(), target.data(), target.size());
      if (n < 0) return Error = Fail(errno), false;
      target.resize(static_cast<std::size_t>(n));
      at = !target.empty() && target[0] == '/' ? target : FolderOf(at) + target;
      continue;
    }
    final_ = at;
    name_ = NameOf(at);
    if (stat(at.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return Error = Fail(EISDIR), false;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      if (!S_ISREG(st.st_mode)) {
        kind_ = TKind::Stream;
        return true;
      }
      kind_ = TKind::ExistingFile;
      mode_ = st.st_mode & 07777;
      uid_ = st.st_uid;
      gid_ = st.st_gid;
    } else if (errno == ENOENT) {
      kind_ = TKind::NewFile;
    } else {
      return Error = Fail(errno), false;
    }
    if (name_.empty() || name_ == "." || name_ == "..") return Error = Fail(EISDIR), false;
    const std::string folder = FolderOf(at);
    dirFd_ = open(folder.empty() ? "." : folder.c_str(), kDirOpenFlags);
    if (dirFd_ < 0) return Error = Fail(errno), false;
    if (kind_ == TKind::NewFile) {
      struct stat dir {};
      if (fstat(dirFd_, &dir) != 0) return Error = Fail(errno), false;
      dev_ = dir.st_dev;
      ino_ = dir.st_ino;
    }
    return true;
  }
}

bool TOutputFile::SameFileAs(const TOutputFile& Other) const {
  if (kind_ == TKind::None || Other.kind_ == TKind::None) return false;
  const bool newHere = kind_ == TKind::NewFile, newThere = Other.kind_ == TKind::NewFile;
  return newHere == newThere && dev_ == Other.dev_ && ino_ == Other.ino_ &&
         (!newHere || name_ == Other.name_);
}

bool TOutputFile::Open(std::string& Error) {
  switch (kind_) {
    case TKind::None:
      Error = "cannot write \"" + given_ + "\": not resolved";
      return false;
    case TKind::StandardOutput:
      fd_ = STDOUT_FILENO;
      return true;
    case TKind::Stream:
      return OpenStream(Error);
    case TKind::ExistingFile:
      // Like any writer that would truncate it, refuse a file we may not
      // write, even though the folder would let us rename over it.
      if (faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0)
        return Error = Fail(errno), false;
      return MakeTemp(Error);
    case TKind::NewFile:
      return MakeTemp(Error);
  }
  return false;
}

bool TOutputFile::OpenStream(std::string& Error) {
  for (;;) {
    fd_ = open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 && errno == ENXIO) fd_ = ConnectSocket(final_);
    if (fd_ >= 0) return true;
    if (errno != EINTR || StopSignal() != 0) return Error = Fail(errno), false;
  }
}

bool TOutputFile::MakeTemp(std::string& Error) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string name = "." + name_ + ".partial-" + TempSuffix(attempt);
    fd_ = openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) return Error = Fail(errno), false;
    temp_ = name;
    if (kind_ == TKind::ExistingFile) {
      // The replacement keeps the old file's permissions and, where we may
      // give it, its owner.
      if (geteuid() == 0 && fchown(fd_, uid_, gid_) != 0) {
      }
      fchmod(fd_, mode_);
    }
    return true;
  }
  return Error = Fail(EEXIST), false;
}

void TOutputFile::CloseFd() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) close(fd_);
  fd_ = -1;
}

namespace {
// Writes all of Size bytes through Put (a write or a pwrite of what is
// left at Done bytes in).
template <class TPut>
bool WriteWhole(const void* Data, std::size_t Size, TPut Put) {
  const auto* p = static_cast<const char*>(Data);
  std::size_t done = 0;
  while (done < Size) {
    // A signal that comes while the write is under way cuts it short
    // rather than failing it: look before each part.
    if (StopSignal() != 0) {
      errno = EINTR;
      return false;
    }
    const ssize_t n = Put(p + done, Size - done, done);
    if (n < 0) {
      if (errno == EINTR && StopSignal() == 0) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

bool TOutputFile::Write(const void* Data, std::size_t Size) {
  return WriteWhole(Data, Size, [this](const char* p, std::size_t n, std::size_t) {
    return write(fd_, p, n);
  });
}

bool TOutputFile::WriteAt(const void* Data, std::size_t Size, off_t Offset) {
  return WriteWhole(Data, Size, [this, Offset](const char* p, std::size_t n, std::size_t done) {
    return pwrite(fd_, p, n, Offset + static_cast<off_t>(done));
  });
}

bool TOutputFile::Commit(std::string& Error) {
  if (kind_ == TKind::StandardOutput) {
    fd_ = -1;
    return true;
  }
  if (fd_ >= 0 && close(fd_) != 0) {
    fd_ = -1;
    Error = Fail(errno);
    Abandon();
    return false;
  }
  fd_ = -1;
  if (!temp_.empty()) {
    if (renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) != 0) {
      Error = Fail(errno);
      Abandon();
      return false;
    }
    temp_.clear();
  }
  if (dirFd_ >= 0) close(dirFd_);
  dirFd_ = -1;
  kind_ = TKind::None;
  return true;
}

void TOutputFile::Abandon() {
  CloseFd();
  if (!temp_.empty()) unlinkat(dirFd_, temp_.c_str(), 0);
  temp_.clear();
  if (dirFd_ >= 0) close(dirFd_);
  dirFd_ = -1;
  kind_ = TKind::None;
}

bool WriteWholeOutput(const std::string& Path, const void* Data, std::size_t Size,
                      std::string& Error) {
  TOutputFile out;
  if (!out.Resolve(Path, Error) || !out.Open(Error)) return false;
  if (!out.Write(Data, Size)) {
    Error = out.WriteError(errno);
    return false;
  }
  return out.Commit(Error);
}
