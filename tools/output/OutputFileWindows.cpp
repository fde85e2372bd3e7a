// Outputs on Windows. Every name is made whole (GetFullPathNameW) when it is
// resolved, so it keeps its meaning when the tool changes folder, and is
// used in its long form (\\?\), so no length limits it. A regular file is
// written under a temporary name beside it, which no other process may move
// or remove while it is open, and moved to the name with MoveFileExW: over
// an old file only with consent, and then with a second name (a hard link)
// keeping the old file until every output is in place. A device (NUL, CON)
// or a named pipe (\\.\pipe\NAME) is written straight through; a pipe is
// never opened to look at it, since each opening is a client the pipe's
// server serves.
// Symbolic links are rare on Windows and are not followed: the name itself
// is replaced.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "tools/output/OutputFile.h"
#include "tools/output/StopSignals.h"
#include "tools/output/Terminal.h"
#include "platform/os/SystemError.h"
#include "platform/os/WideText.h"

namespace {
constexpr int kTempAttempts = 100;
constexpr DWORD kLargestWrite = 1u << 30;
// The longest name in a folder, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

int LastErrno() { return ErrnoOfSystemError(GetLastError()); }

bool StartsWith(const std::wstring& Text, const wchar_t* Head) {
  return Text.compare(0, std::wcslen(Head), Head) == 0;
}

// The whole name, or empty with errno set.
std::wstring FullName(const std::wstring& Name) {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(Name.c_str(), size, full.data(), nullptr);
    if (n == 0) {
      errno = LastErrno();
      return {};
    }
    if (n < size) return full.substr(0, n);
    size = n;
  }
}

// A drive's or a share's whole name in the form no length limits; device
// names (\\.\) as they are.
std::wstring Long(const std::wstring& Full) {
  if (StartsWith(Full, L"\\\\?\\") || StartsWith(Full, L"\\\\.\\")) return Full;
  if (StartsWith(Full, L"\\\\")) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

bool IsPipeName(const std::wstring& Full) {
  return CompareStringOrdinal(Full.c_str(), 9, L"\\\\.\\pipe\\", 9, TRUE) == CSTR_EQUAL;
}

std::string NameIdentity(const std::wstring& Full) {
  std::wstring upper = Full;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return "name:" + Narrow(upper, kUtf8CodePage);
}

// The volume and index of an open file, or empty where there is none.
std::string FileIdentity(HANDLE File) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(File) != FILE_TYPE_DISK || !GetFileInformationByHandle(File, &info)) return {};
  char id[64];
  std::snprintf(id, sizeof id, "id:%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                info.nFileIndexHigh, info.nFileIndexLow);
  return id;
}

HANDLE HandleOf(int Fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(Fd)); }

// A descriptor in binary mode for a handle of ours, or -1 (the handle is
// closed either way).
int Adopt(HANDLE Handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(Handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(Handle);
  return fd;
}

// A temporary name for Name in its folder, Name cut short where the whole
// would be too long, never between the two halves of a character.
std::wstring TempNameOf(const std::wstring& Name, int Attempt) {
  const std::wstring suffix = L".partial-" + Widen(TempSuffix(Attempt), kAnsiCodePage);
  std::size_t keep = std::min(Name.size(), kLongestName - 1 - suffix.size());
  if (keep < Name.size() && Name[keep] >= 0xDC00 && Name[keep] <= 0xDFFF) --keep;
  return L"." + Name.substr(0, keep) + suffix;
}

bool MoveName(const std::wstring& From, const std::wstring& To, DWORD Flags = 0) {
  return MoveFileExW(Long(From).c_str(), Long(To).c_str(), Flags) != 0;
}
}  // namespace

bool TOutputFile::Resolve(const std::string& Path, std::string& Error) {
  given_ = Path;
  if (Path == "-") return TakeDescriptor(STDOUT_FILENO, Error);
  const std::wstring full = FullName(Widen(Path, kAnsiCodePage));
  if (full.empty()) return Error = Fail(errno), false;
  final_ = Narrow(full, kUtf8CodePage);
  if (IsPipeName(full)) {
    kind_ = TKind::Stream;
    place_.Identity = NameIdentity(full);
    place_.Name = full;
    return true;
  }
  const std::size_t slash = full.find_last_of(L"\\/");
  place_.Folder = full.substr(0, slash + 1);
  place_.Name = full.substr(slash + 1);
  name_ = Narrow(place_.Name, kUtf8CodePage);

  // What stands under the name: looked at, not opened for writing.
  const HANDLE there = CreateFileW(Long(full).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (there == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_NOT_FOUND) return Error = Fail(ErrnoOfSystemError(why)), false;
    const DWORD folder = GetFileAttributesW(Long(place_.Folder).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES) return Error = Fail(LastErrno()), false;
    if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) return Error = Fail(ENOTDIR), false;
    if (place_.Name.empty()) return Error = Fail(EISDIR), false;
    kind_ = TKind::NewFile;
    place_.Identity = NameIdentity(full);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(there);
  const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(there, &info);
  place_.Identity = known ? FileIdentity(there) : NameIdentity(full);
  CloseHandle(there);
  if (type != FILE_TYPE_DISK) {
    kind_ = TKind::Stream;
    place_.Name = full;
    return true;
  }
  if (!known) return Error = Fail(EIO), false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || place_.Name.empty())
    return Error = Fail(EISDIR), false;
  kind_ = TKind::ExistingFile;
  // Like any writer that would truncate it, refuse a file marked read-only,
  // even though the folder would let it be replaced.
  place_.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return true;
}

// Written through as it stands, from where it stands.
bool TOutputFile::TakeDescriptor(int Fd, std::string& Error) {
  const HANDLE out = HandleOf(Fd);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return Error = Fail(EBADF), false;
  kind_ = TKind::Descriptor;
  fd_ = Fd;
  place_.Identity = FileIdentity(out);
  terminal_ = ::IsTerminal(Fd);
  LARGE_INTEGER here{}, none{};
  if (GetFileType(out) == FILE_TYPE_DISK && SetFilePointerEx(out, none, &here, FILE_CURRENT)) {
    canGoBack_ = true;
    start_ = here.QuadPart;
  }
  return true;
}

bool TOutputFile::SameFileAs(const TOutputFile& Other) const {
  return kind_ != TKind::None && Other.kind_ != TKind::None && !place_.Identity.empty() &&
         place_.Identity == Other.place_.Identity;
}

std::string TOutputFile::TempPath() const { return Narrow(place_.Folder + place_.Temp, kUtf8CodePage); }

bool TOutputFile::MayReplace(std::string& Error) {
  if (!place_.ReadOnly) return true;
  return Error = Fail(EACCES), false;
}

// A pipe whose every instance is taken is waited for, a while at a time, so
// that a stop request is heard.
bool TOutputFile::OpenStream(std::string& Error) {
  for (;;) {
    const HANDLE h = CreateFileW(place_.Name.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      fd_ = Adopt(h);
      if (fd_ < 0) return Error = Fail(errno), false;
      terminal_ = ::IsTerminal(fd_);
      return true;
    }
    if (GetLastError() != ERROR_PIPE_BUSY || StopSignal() != 0) {
      const int why = StopSignal() != 0 ? EINTR : LastErrno();
      return Error = Fail(why), false;
    }
    WaitNamedPipeW(place_.Name.c_str(), 100);
  }
}

// Shared for reading and writing, so that a program given its name (ffmpeg)
// can write it and read it back, but not for removal or renaming: while it
// is open no one can put anything else under its name.
bool TOutputFile::MakeTemp(std::string& Error) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::wstring name = TempNameOf(place_.Name, attempt);
    const HANDLE h = CreateFileW(Long(place_.Folder + name).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
      return Error = Fail(EACCES) +
                     ": its folder must be writable, since the file is made there under a "
                     "temporary name and put in place once complete",
             false;
    if (h == INVALID_HANDLE_VALUE) return Error = Fail(LastErrno()), false;
    place_.Temp = name;
    temp_ = Narrow(name, kUtf8CodePage);
    fd_ = Adopt(h);
    if (fd_ < 0) {
      const int why = errno;
      Abandon();
      return Error = Fail(why), false;
    }
    canGoBack_ = true;
    return true;
  }
  return Error = Fail(EEXIST), false;
}

int TOutputFile::CloseFd() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || kind_ == TKind::Descriptor) return 0;
  return _close(fd) != 0 ? errno : 0;
}

// On the disk, and closed: a file open here cannot be moved.
int TOutputFile::Seal() {
  if (fd_ >= 0 && !FlushFileBuffers(HandleOf(fd_))) {
    const int why = LastErrno();
    CloseFd();
    return why;
  }
  return CloseFd();
}

int TOutputFile::PutInPlace() {
  const std::wstring temp = place_.Folder + place_.Temp, name = place_.Folder + place_.Name;
  if (MoveName(temp, name)) {
    placed_ = TPlaced::Placed;
    return 0;
  }
  const DWORD why = GetLastError();
  if (why != ERROR_ALREADY_EXISTS && why != ERROR_FILE_EXISTS) return ErrnoOfSystemError(why);
  if (!allowReplace_) return EEXIST;
  // The old file keeps a second name until every output is in place, so
  // that it can be put back; where the volume has no such names it is
  // replaced for good.
  for (int attempt = 0; attempt < kTempAttempts && place_.Backup.empty(); ++attempt) {
    const std::wstring backup = TempNameOf(place_.Name, attempt);
    if (CreateHardLinkW(Long(place_.Folder + backup).c_str(), Long(name).c_str(), nullptr))
      place_.Backup = backup;
    else if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
      break;
  }
  if (!MoveName(temp, name, MOVEFILE_REPLACE_EXISTING)) {
    const int failed = LastErrno();
    if (!place_.Backup.empty()) DeleteFileW(Long(place_.Folder + place_.Backup).c_str());
    place_.Backup.clear();
    return failed;
  }
  placed_ = place_.Backup.empty() ? TPlaced::Replaced : TPlaced::Swapped;
  return 0;
}

void TOutputFile::TakeBack() {
  const std::wstring temp = place_.Folder + place_.Temp, name = place_.Folder + place_.Name;
  if (placed_ == TPlaced::Placed && MoveName(name, temp)) placed_ = TPlaced::No;
  if (placed_ == TPlaced::Swapped && MoveName(name, temp) &&
      MoveName(place_.Folder + place_.Backup, name)) {
    placed_ = TPlaced::No;
    place_.Backup.clear();
  }
}

void TOutputFile::Settle() {
  if (!place_.Backup.empty()) DeleteFileW(Long(place_.Folder + place_.Backup).c_str());
  place_.Backup.clear();
}

std::string TOutputFile::PlaceError(int Why) const { return Fail(Why); }

void TOutputFile::RemoveTemp() { DeleteFileW(Long(place_.Folder + place_.Temp).c_str()); }

void TOutputFile::ReleasePlace() { place_.Temp.clear(); }
// Straight through the handle: the bytes as they are (the C library's text
// mode, standard output's by default, would put a CR before each LF), its
// errors with their meaning (a write that a stop request cancels reads as
// EINTR), and a write at an offset leaving the end where it was.
std::int64_t TOutputFile::WriteSome(const void* Data, std::size_t Size, std::int64_t Offset) {
  const HANDLE h = HandleOf(fd_);
  const DWORD ask = Size < kLargestWrite ? static_cast<DWORD>(Size) : kLargestWrite;
  DWORD wrote = 0;
  BOOL ok = FALSE;
  if (Offset < 0) {
    ok = WriteFile(h, Data, ask, &wrote, nullptr);
  } else {
    LARGE_INTEGER here{}, none{};
    if (!SetFilePointerEx(h, none, &here, FILE_CURRENT)) return errno = LastErrno(), -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(Offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(Offset) >> 32);
    ok = WriteFile(h, Data, ask, &wrote, &at);
    const int why = LastErrno();
    SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
    if (!ok) return errno = why, -1;
  }
  if (!ok) return errno = LastErrno(), -1;
  return wrote;
}
