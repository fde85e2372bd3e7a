// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "shell/LiveShow.h"
#include "shell/OrbOptions.h"
#include "platform/vcl/UserText.h"

int main(int argc, char** argv) {
  // Before anything is opened: the display's connection must not become
  // standard error, where the show's one-line messages go.
  TakeStandardStreams();
#if defined(SIGPIPE)
  // A tick log whose reader has gone is a write error, said once, not the
  // show's end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::string error;
  std::optional<TOrbOptions> options = ParseOrbOptions(argc, argv, error);
  if (!options) return RefuseCommandLine(error, OrbHelp());
  if (options->Help) return SayAsked(OrbHelp());
  if (options->Version) return SayAsked(VersionText("orb"));
  // Screen savers on X name their hack's window so; Windows has no such
  // convention.
  if (kThisSystem == TSystem::Posix &&
      !TakeScreensaverWindow(*options, std::getenv("XSCREENSAVER_WINDOW"), error))
    return SayFailure(error);
  // In a window another program lent, the show is a screen saver's hack:
  // it plays until it is told to stop, silent unless asked.
  TLiveShow show;
  show.Display = options->Display;
  show.Music = !options->Hosted() || options->Sound;
  show.Repeat = options->Hosted();
  return PlayLiveShow(show);
}
