#include "tools/output/Terminal.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

// The C library calls any character device a terminal, NUL too.
bool IsTerminal(int Fd) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(Fd)), &mode) != 0;
}
#else
#include <unistd.h>

bool IsTerminal(int Fd) { return isatty(Fd) == 1; }
#endif
