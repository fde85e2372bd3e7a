#include "tools/output/OutputFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/output/StopSignals.h"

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
}  // namespace

bool TOutputFile::Resolve(const std::string& Path, std::string& Error) {
  given_ = Path;
  if (Path == "-") {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0) {
      Error = "cannot write to standard output: " + std::string(std::strerror(errno));
      return false;
    }
    kind_ = TKind::StandardOutput;
    place_.Dev = st.st_dev;
    place_.Ino = st.st_ino;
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
      place_.Dev = st.st_dev;
      place_.Ino = st.st_ino;
      if (!S_ISREG(st.st_mode)) {
        kind_ = TKind::Stream;
        return true;
      }
      kind_ = TKind::ExistingFile;
      place_.Mode = st.st_mode & 07777;
      place_.Uid = st.st_uid;
      place_.Gid = st.st_gid;
    } else if (errno == ENOENT) {
      kind_ = TKind::NewFile;
    } else {
      return Error = Fail(errno), false;
    }
    if (name_.empty() || name_ == "." || name_ == "..") return Error = Fail(EISDIR), false;
    const std::string folder = FolderOf(at);
    place_.DirFd = open(folder.empty() ? "." : folder.c_str(), kDirOpenFlags);
    if (place_.DirFd < 0) return Error = Fail(errno), false;
    if (kind_ == TKind::NewFile) {
      struct stat dir {};
      if (fstat(place_.DirFd, &dir) != 0) return Error = Fail(errno), false;
      place_.Dev = dir.st_dev;
      place_.Ino = dir.st_ino;
    }
    return true;
  }
}

bool TOutputFile::SameFileAs(const TOutputFile& Other) const {
  if (kind_ == TKind::None || Other.kind_ == TKind::None) return false;
  const bool newHere = kind_ == TKind::NewFile, newThere = Other.kind_ == TKind::NewFile;
  return newHere == newThere && place_.Dev == Other.place_.Dev &&
         place_.Ino == Other.place_.Ino && (!newHere || name_ == Other.name_);
}

int TOutputFile::DirFd() const { return place_.DirFd; }

// Like any writer that would truncate it, refuse a file we may not write,
// even though the folder would let us rename over it.
bool TOutputFile::MayReplace(std::string& Error) {
  if (faccessat(place_.DirFd, name_.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return Error = Fail(errno), false;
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
    fd_ = openat(place_.DirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) return Error = Fail(errno), false;
    temp_ = name;
    if (kind_ == TKind::ExistingFile) {
      // The replacement keeps the old file's permissions and, where we may
      // give it, its owner.
      if (geteuid() == 0 && fchown(fd_, place_.Uid, place_.Gid) != 0) {
      }
      fchmod(fd_, place_.Mode);
    }
    return true;
  }
  return Error = Fail(EEXIST), false;
}

int TOutputFile::CloseFd() {
  const int fd = std::exchange(fd_, -1);
  return fd >= 0 && fd != STDOUT_FILENO && close(fd) != 0 ? errno : 0;
}

int TOutputFile::MoveTempIntoPlace() {
  return renameat(place_.DirFd, temp_.c_str(), place_.DirFd, name_.c_str()) == 0 ? 0 : errno;
}

void TOutputFile::RemoveTemp() { unlinkat(place_.DirFd, temp_.c_str(), 0); }

void TOutputFile::ReleasePlace() {
  if (place_.DirFd >= 0) close(place_.DirFd);
  place_.DirFd = -1;
}


std::int64_t TOutputFile::WriteSome(const void* Data, std::size_t Size, std::int64_t Offset) {
  return Offset < 0 ? write(fd_, Data, Size) : pwrite(fd_, Data, Size, static_cast<off_t>(Offset));
}

std::string TOutputFile::TempPath() const { return FolderOf(final_) + temp_; }
