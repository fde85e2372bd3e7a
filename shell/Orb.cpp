// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tools/icon/Icon.h"
#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "platform/os/StandardDescriptors.h"
#include "shell/DataDir.h"
#include "shell/OrbOptions.h"
#include "shell/Program.h"
#include "shell/Version.h"
#include "show/StageScript.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/System.h"

int main(int argc, char** argv) {
  // Before anything is opened: the display's connection must not become
  // standard error, where the show's one-line messages go.
  OpenStandardDescriptors();
#if defined(SIGPIPE)
  // A tick log whose reader has gone is a write error, said once, not the
  // show's end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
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
  options->Display.Icon = DrawIcon(kWindowIconSize);
  options->Display.IconSize = kWindowIconSize;
  options->Display.PacedPolls = kClosingDrainPolls;
  options->Display.PacedSeconds = kClosingPictureSeconds;
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend = OpenLiveBackend(error, options->Display, MidasCallLog);
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error)) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 1;
  }
  SetMidasDevice(&kSdlMidasDevice);
  return RunProgram(*backend, OrbProgram);
}
