#include "platform/os/ProgramName.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>
#else
#include <errno.h>  // program_invocation_short_name, where the C library is glibc
#endif

const char* ProgramName() {
#if defined(__GLIBC__)
  return program_invocation_short_name;
#elif defined(_WIN32)
  // The file's name without its folder and without ".exe", as on Linux.
  static const std::string name = [] {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length > 0 && length < MAX_PATH ? length : 0);
    file.erase(0, file.find_last_of("\\/") + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) file.erase(dot);
    return file.empty() ? std::string("orb") : file;
  }();
  return name.c_str();
#else
  return "orb";
#endif
}
