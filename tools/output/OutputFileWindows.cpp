// Outputs on Windows. Every name is made whole (GetFullPathNameW) when it is
// resolved, so it keeps its meaning when the tool changes folder, and is
// used in its long form (\\?\), so no length limits it. A regular file is
// written under a temporary name beside it and moved over the name with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING). A device (NUL, CON) or a named
// pipe (\\.\pipe\NAME) is written straight through; a pipe is never opened
// to look at it, since each opening is a client the pipe's server serves.
// Symbolic links are rare on Windows and are not followed: the name itself
// is replaced.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "tools/output/OutputFile.h"
#include "tools/output/StopSignals.h"
#include "platform/os/SystemError.h"
#include "platform/os/WideText.h"

namespace {
constexpr int kTempAttempts = 100;
constexpr DWORD kLargestWrite = 1u << 30;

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
}  // namespace

bool TOutputFile::Resolve(const std::string& Path, std::string& Error) {
  given_ = Path;
  if (Path == "-") {
    const HANDLE out = HandleOf(STDOUT_FILENO);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) {
      Error = "cannot write to standard output: " + std::string(std::strerror(EBADF));
      return false;
    }
    kind_ = TKind::StandardOutput;
    place_.Identity = FileIdentity(out);
    return true;
  }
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

bool TOutputFile::SameFileAs(const TOutputFile& Other) const {
  return kind_ != TKind::None && Other.kind_ != TKind::None && !place_.Identity.empty() &&
         place_.Identity == Other.place_.Identity;
}

int TOutputFile::DirFd() const { return -1; }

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
      return true;
    }
    if (GetLastError() != ERROR_PIPE_BUSY || StopSignal() != 0) {
      const int why = StopSignal() != 0 ? EINTR : LastErrno();
      return Error = Fail(why), false;
    }
    WaitNamedPipeW(place_.Name.c_str(), 100);
  }
}

bool TOutputFile::MakeTemp(std::string& Error) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::wstring name =
        L"." + place_.Name + L".partial-" + Widen(TempSuffix(attempt), kAnsiCodePage);
    const HANDLE h = CreateFileW(Long(place_.Folder + name).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (h == INVALID_HANDLE_VALUE) return Error = Fail(LastErrno()), false;
    place_.Temp = name;
    temp_ = Narrow(name, kUtf8CodePage);
    fd_ = Adopt(h);
    if (fd_ < 0) {
      const int why = errno;
      Abandon();
      return Error = Fail(why), false;
    }
    return true;
  }
  return Error = Fail(EEXIST), false;
}

int TOutputFile::CloseFd() {
  const int fd = std::exchange(fd_, -1);
  return fd >= 0 && fd != STDOUT_FILENO && _close(fd) != 0 ? errno : 0;
}

int TOutputFile::MoveTempIntoPlace() {
  return MoveFileExW(Long(place_.Folder + place_.Temp).c_str(),
                     Long(place_.Folder + place_.Name).c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : LastErrno();
}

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
