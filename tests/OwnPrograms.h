// How a test starts one of the build's own programs. A build for another
// processor runs its tests under the cross-compiling emulator (qemu-user),
// and the programs they start have to run under it too: with no binfmt_misc
// entry to hand them over, the kernel refuses them ("Exec format error").
// ORB_EMULATOR names that emulator to the tests, as ORB_WINE names wine to
// the tests of the Windows build's window; where it is unset the program
// starts as it is.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

// The command line that runs Argv (the program, then its arguments). Made
// before a fork: the child only hands it to exec.
inline std::vector<std::string> OwnProgram(std::vector<std::string> Argv) {
  const char* emulator = std::getenv("ORB_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') Argv.insert(Argv.begin(), emulator);
  return Argv;
}
