#include "win32/ProgramName.h"

#include <errno.h>  // program_invocation_short_name, where the C library is glibc

const char* ProgramName() {
#if defined(__GLIBC__)
  return program_invocation_short_name;
#else
  return "orb";
#endif
}
