// Through the system's own calls, which read bytes as they are: the C
// library's default text mode would turn each CR LF into LF and stop at the
// first Ctrl+Z.
#include <windows.h>

#include <algorithm>

#include "platform/os/ReadableFile.h"
#include "platform/os/SystemError.h"

namespace {
HANDLE Handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::string LastErrorWords() { return ErrorWords(ErrnoOfSystemError(GetLastError())); }
}  // namespace

TReadableFile::~TReadableFile() {
  if (Handle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(Handle(handle_));
}

bool TReadableFile::Open(const std::string& Path, std::uint64_t& Size, std::string& Why) {
  // Backup semantics: a folder opens too, and is then told for what it is.
  const HANDLE h = CreateFileA(Path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Why = LastErrorWords(), false;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  if (GetFileType(h) != FILE_TYPE_DISK) return Why = "not a regular file", false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return Why = LastErrorWords(), false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Why = "is a directory", false;
  Size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return true;
}

std::int64_t TReadableFile::Read(std::uint8_t* Into, std::size_t Room, std::string& Why) {
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(Room, 1u << 30));
  if (!ReadFile(Handle(handle_), Into, ask, &got, nullptr)) return Why = LastErrorWords(), -1;
  return got;
}
