#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "tools/output/OutputFile.h"
#include "tools/output/StopSignals.h"
#include "tools/output/Terminal.h"

namespace {
// As many links as the system itself follows in one name.
constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;
// No link's text is longer than a path may be, bar the kernel's own links,
// whose texts are bounded too.
constexpr std::size_t kLongestLink = std::size_t{1} << 20;
// PutInPlace's word for a temporary file that is not ours any more.
constexpr int kTempSwapped = -1;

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
const char* FolderName(const std::string& Folder) { return Folder.empty() ? "." : Folder.c_str(); }

bool AllDigits(const std::string& Text, std::size_t From = 0) {
  if (Text.size() <= From || Text.size() - From > 9) return false;
  for (std::size_t k = From; k < Text.size(); ++k)
    if (Text[k] < '0' || Text[k] > '9') return false;
  return true;
}

// Whether Path names a descriptor of this process through the kernel's
// own links (/proc/PID/fd/N, by way of /proc/self, /dev/fd or
// /dev/stdout), and which. Their texts are no paths ("pipe:[12345]", a
// file's name of the moment), so they are never followed by hand.
bool OwnDescriptor(const std::string& Path, int& Fd) {
  const std::string name = NameOf(Path);
  if (!AllDigits(name)) return false;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(FolderName(FolderOf(Path)), nullptr),
                                                   &std::free);
  if (real == nullptr) return false;
  const std::string folder = real.get();
  const std::string process = "/proc/" + std::to_string(getpid());
  if (folder.rfind(process + "/", 0) != 0) return false;
  const std::string rest = folder.substr(process.size());
  const bool threads = rest.rfind("/task/", 0) == 0 && rest.size() > 9 &&
                       rest.compare(rest.size() - 3, 3, "/fd") == 0 &&
                       AllDigits(rest.substr(0, rest.size() - 3), 6);
  if (rest != "/fd" && !threads) return false;
  Fd = std::atoi(name.c_str());
  return true;
}

// The whole text of a link, however long.
bool ReadLink(const std::string& Path, std::string& Target) {
  for (std::size_t size = 256; size <= kLongestLink; size *= 2) {
    Target.assign(size, '\0');
    const ssize_t n = readlink(Path.c_str(), Target.data(), size);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < size) {
      Target.resize(static_cast<std::size_t>(n));
      return true;
    }
  }
  errno = ENAMETOOLONG;
  return false;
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

// Whether the system can swap two names, or rename without replacing, here:
// an older kernel, or a file system without it, says so with these.
bool Unsupported(int Errno) { return Errno == EINVAL || Errno == ENOSYS; }

int Rename(int Dir, const char* From, const char* To, unsigned Flags) {
#if defined(RENAME_EXCHANGE)
  return renameat2(Dir, From, Dir, To, Flags);
#else
  if (Flags != 0) return errno = ENOSYS, -1;
  return renameat(Dir, From, Dir, To);
#endif
}
#if !defined(RENAME_EXCHANGE)
constexpr unsigned RENAME_EXCHANGE = 2, RENAME_NOREPLACE = 1;
#endif

// From to To where nothing is under To: 0, or EEXIST if something is.
int RenameNoReplace(int Dir, const char* From, const char* To) {
  if (Rename(Dir, From, To, RENAME_NOREPLACE) == 0) return 0;
  if (!Unsupported(errno)) return errno;
  // A second name made where none is, then the first let go.
  if (linkat(Dir, From, Dir, To, 0) == 0) return unlinkat(Dir, From, 0), 0;
  if (errno == EEXIST || errno == ENOENT) return errno;
  // A file system without links: a look, then the rename.
  if (faccessat(Dir, To, F_OK, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(Dir, From, Dir, To) == 0 ? 0 : errno;
}
}  // namespace

bool TOutputFile::Resolve(const std::string& Path, std::string& Error) {
  given_ = Path;
  if (Path == "-") return TakeDescriptor(STDOUT_FILENO, Error);
  std::string at = Path;
  for (int links = 0;; ++links) {
    if (int own = -1; OwnDescriptor(at, own)) return TakeDescriptor(own, Error);
    struct stat st {};
    if (lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (links == kMaxLinks) return Error = Fail(ELOOP), false;
      if (!MayFollow(at, st.st_uid, Error)) return false;
      std::string target;
      if (!ReadLink(at, target)) return Error = Fail(errno), false;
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
    place_.DirFd = open(FolderName(FolderOf(at)), kDirOpenFlags);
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

// Written through as it stands, from where it stands: never reopened, so a
// file opened to append is appended to and a pipe stays the one we were
// given.
bool TOutputFile::TakeDescriptor(int Fd, std::string& Error) {
  const int flags = fcntl(Fd, F_GETFL);
  if (flags < 0) return Error = Fail(errno), false;
  if ((flags & O_ACCMODE) == O_RDONLY) return Error = Fail(EBADF), false;
  struct stat st {};
  if (fstat(Fd, &st) != 0) return Error = Fail(errno), false;
  kind_ = TKind::Descriptor;
  fd_ = Fd;
  place_.Dev = st.st_dev;
  place_.Ino = st.st_ino;
  terminal_ = ::IsTerminal(Fd);
  if (S_ISREG(st.st_mode) && (flags & O_APPEND) == 0) {
    const off_t here = lseek(Fd, 0, SEEK_CUR);
    canGoBack_ = here >= 0;
    start_ = here >= 0 ? here : 0;
  }
  return true;
}

// The kernel's protected-symlinks rule: in a sticky folder anyone may write
// to, a link is followed only when it is the user's own or the folder's
// owner's, since anyone could have put it there.
bool TOutputFile::MayFollow(const std::string& Link, unsigned Owner, std::string& Error) {
  struct stat folder {};
  if (stat(FolderName(FolderOf(Link)), &folder) != 0) return Error = Fail(errno), false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || Owner == geteuid() || Owner == folder.st_uid) return true;
  Error = "cannot write \"" + given_ + "\": \"" + Link +
          "\" is another user's link in a folder anyone may write to, and is not followed";
  return false;
}

bool TOutputFile::SameFileAs(const TOutputFile& Other) const {
  if (kind_ == TKind::None || Other.kind_ == TKind::None) return false;
  const bool newHere = kind_ == TKind::NewFile, newThere = Other.kind_ == TKind::NewFile;
  return newHere == newThere && place_.Dev == Other.place_.Dev &&
         place_.Ino == Other.place_.Ino && (!newHere || name_ == Other.name_);
}

// Like any writer that would truncate it, refuse a file we may not write,
// even though the folder would let us rename over it; and refuse before
// anything is done what the rename at the end would fail on.
bool TOutputFile::MayReplace(std::string& Error) {
  if (faccessat(place_.DirFd, name_.c_str(), W_OK, AT_EACCESS) != 0)
    return Error = Fail(errno), false;
  const std::string cannot = "cannot replace \"" + given_ + "\": ";
#if defined(STATX_ATTR_MOUNT_ROOT)
  struct statx facts {};
  if (statx(place_.DirFd, name_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &facts) == 0) {
    if ((facts.stx_attributes_mask & facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
      return Error = cannot + "something is mounted on it, and a name something is mounted on "
                              "cannot be renamed over",
             false;
    if ((facts.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0)
      return Error = cannot + "it is marked immutable or append-only", false;
  }
#endif
  struct stat folder {};
  if (fstat(place_.DirFd, &folder) != 0) return Error = Fail(errno), false;
  const uid_t user = geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && user != place_.Uid &&
      user != folder.st_uid)
    return Error = cannot + "it is another user's file in a sticky folder, where only its owner "
                            "or the folder's may replace it",
           false;
  return true;
}

bool TOutputFile::OpenStream(std::string& Error) {
  for (;;) {
    fd_ = open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 && errno == ENXIO) fd_ = ConnectSocket(final_);
    if (fd_ >= 0) {
      terminal_ = ::IsTerminal(fd_);
      return true;
    }
    if (errno != EINTR || StopSignal() != 0) return Error = Fail(errno), false;
  }
}

bool TOutputFile::MakeTemp(std::string& Error) {
  const long longest = fpathconf(place_.DirFd, _PC_NAME_MAX);
  const std::size_t maxBytes = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string name = TempFileName(name_, maxBytes, attempt);
    fd_ = openat(place_.DirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0 && (errno == EACCES || errno == EPERM))
      return Error = Fail(errno) +
                     ": its folder must be writable, since the file is made there under a "
                     "temporary name and put in place once complete",
             false;
    if (fd_ < 0) return Error = Fail(errno), false;
    temp_ = name;
    canGoBack_ = true;
    if (kind_ == TKind::ExistingFile) {
      // The replacement keeps the old file's owner where we may give it,
      // which only root may, and its group where we are one of it; its
      // permissions always, bar set-user-ID and set-group-ID, which a file
      // of new content does not inherit.
      const uid_t owner = geteuid() == 0 ? place_.Uid : static_cast<uid_t>(-1);
      if (fchown(fd_, owner, place_.Gid) != 0) {
      }
      fchmod(fd_, place_.Mode & ~static_cast<std::uint32_t>(S_ISUID | S_ISGID));
    }
    return true;
  }
  return Error = Fail(EEXIST), false;
}

int TOutputFile::CloseFd() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || kind_ == TKind::Descriptor) return 0;
  return close(fd) != 0 ? errno : 0;
}

// On the disk before its name points at it, so that a crash cannot leave
// the name on a file without its bytes. The descriptor stays open: it
// tells our file from any other put under the temporary name.
int TOutputFile::Seal() {
  if (fsync(fd_) != 0 && errno != EINVAL) return errno;
  return 0;
}

int TOutputFile::PutInPlace() {
  const int dir = place_.DirFd;
  const char* temp = temp_.c_str();
  const char* name = name_.c_str();
  // With consent whatever is under the name is swapped out, or replaced
  // where the system cannot swap; without it only a name still free is
  // taken. One that is taken meanwhile is swapped, with consent, once.
  for (int round = 0; round < 2 && placed_ == TPlaced::No; ++round) {
    if (allowReplace_) {
      if (Rename(dir, temp, name, RENAME_EXCHANGE) == 0) {
        placed_ = TPlaced::Swapped;
        break;
      }
      if (Unsupported(errno)) {
        if (renameat(dir, temp, dir, name) != 0) return errno;
        placed_ = TPlaced::Replaced;
        break;
      }
      if (errno != ENOENT) return errno;
    }
    const int why = RenameNoReplace(dir, temp, name);
    if (why == 0) placed_ = TPlaced::Placed;
    if (why != 0 && (why != EEXIST || !allowReplace_)) return why;
  }
  if (placed_ == TPlaced::No) return EEXIST;
  // What now has the name must be the file we wrote, not one put under the
  // temporary name by someone who may write in the folder.
  struct stat ours {}, there {};
  if (fstat(fd_, &ours) != 0 || fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) != 0 ||
      ours.st_dev != there.st_dev || ours.st_ino != there.st_ino) {
    TakeBack();
    return kTempSwapped;
  }
  return 0;
}

void TOutputFile::TakeBack() {
  const int dir = place_.DirFd;
  const char* temp = temp_.c_str();
  const char* name = name_.c_str();
  if (placed_ == TPlaced::Swapped && Rename(dir, temp, name, RENAME_EXCHANGE) == 0)
    placed_ = TPlaced::No;
  if (placed_ == TPlaced::Placed && RenameNoReplace(dir, name, temp) == 0) placed_ = TPlaced::No;
}

void TOutputFile::Settle() {
  if (placed_ == TPlaced::Swapped) unlinkat(place_.DirFd, temp_.c_str(), 0);
  // The rename itself on the disk too. A folder we may not read cannot be
  // opened to be synced; the rename then stands as the system keeps it.
  const int folder = openat(place_.DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

std::string TOutputFile::PlaceError(int Why) const {
  if (Why != kTempSwapped) return Fail(Why);
  return "cannot write \"" + given_ + "\": its temporary file \"" + TempPath() +
         "\" was replaced by another program";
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
