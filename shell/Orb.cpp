// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <cstdlib>

#include "tools/icon/Icon.h"
#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "platform/os/Console.h"
#include "platform/os/Notice.h"
#include "platform/os/ProgramName.h"
#include "shell/DataDir.h"
#include "shell/OrbOptions.h"
#include "shell/Program.h"
#include "shell/UserText.h"
#include "show/StageScript.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/System.h"

int main(int argc, char** argv) {
  ReachConsole();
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
  options->Display.Icon = DrawIcon(kWindowIconSize);
  options->Display.IconSize = kWindowIconSize;
  options->Display.PacedPolls = kClosingDrainPolls;
  options->Display.PacedSeconds = kClosingPictureSeconds;
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend = OpenLiveBackend(error, options->Display, MidasCallLog);
  if (!backend) return SayFailure("cannot show the window: " + error);
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error)) return SayFailure(error);
  SetMidasDevice(&kSdlMidasDevice);
  // Where no console shows them, the one-line notices come up in the error
  // report.
  SetNoticeSink([&shown = *backend](const std::string& Text) {
    shown.ShowErrorReport(ProgramName(), Text);
  });
  const int code = RunProgram(*backend, OrbProgram);
  SetNoticeSink(nullptr);
  return code;
}
