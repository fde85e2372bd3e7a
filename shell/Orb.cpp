// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <cstdio>

#include "midas/MidasOutput.h"
#include "shell/Program.h"
#include "vcl/Live.h"
#include "vcl/System.h"

int main() {
  std::string error;
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend = OpenLiveBackend(error, MidasCallLog);
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  return RunProgram(*backend, OrbProgram);
}
