// Where the running program's file is, as Windows says it.
#include <windows.h>

#include <vector>

#include "platform/os/ProgramFile.h"
#include "platform/os/WideText.h"

std::string ProgramFilePath() {
  // The name may be longer than MAX_PATH; a full buffer means it was cut.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 4) {
    std::vector<wchar_t> wide(size);
    const DWORD n = GetModuleFileNameW(nullptr, wide.data(), size);
    if (n == 0) return {};
    if (n < size) return Narrow(std::wstring(wide.data(), n), kAnsiCodePage);
  }
  return {};
}
