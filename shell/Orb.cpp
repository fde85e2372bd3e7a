// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <cstdio>
#include <cstdlib>

#include "shell/LiveShow.h"
#include "shell/OrbOptions.h"
#include "shell/Version.h"

int main(int argc, char** argv) {
  std::string error;
  std::optional<TOrbOptions> options = ParseOrbOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orb: %s\n%s", error.c_str(), kOrbUsage);
    return 2;
  }
  if (options->Help) {
    std::fputs(kOrbUsage, stdout);
    return 0;
  }
  if (options->Version) {
    std::printf("orb %s\n", kOrbVersion);
    return 0;
  }
  if (!TakeScreensaverWindow(*options, std::getenv("XSCREENSAVER_WINDOW"), error)) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 1;
  }
  // In a window another program lent, the show is a screen saver's hack:
  // it plays until it is told to stop, silent unless asked.
  TLiveShow show;
  show.Display = options->Display;
  show.Music = !options->Hosted() || options->Sound;
  show.Repeat = options->Hosted();
  return PlayLiveShow(show);
}
