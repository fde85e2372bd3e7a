// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "shell/DataDir.h"
#include "shell/OrbOptions.h"
#include "shell/Program.h"
#include "shell/WindowIcon.h"
#include "show/StageScript.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/System.h"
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
  options->Display.Icon.assign(kWindowIcon, kWindowIcon + kWindowIconSize * kWindowIconSize);
  options->Display.IconSize = kWindowIconSize;
  // A closing picture that cannot be opened is reported with where it was
  // looked for: the data folder, or all the folders when none held the data.
  std::vector<std::string> lookedIn;
  const std::string endPicture = std::string("\"") + kEndPictureFile + "\"";
  auto noteWhere = [&lookedIn, &endPicture](const std::string& Text) {
    if (lookedIn.empty() || Text.find(endPicture) == std::string::npos) return Text;
    return Text + " (" + LookedInText(lookedIn) + ")";
  };
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend =
      OpenLiveBackend(error, options->Display, MidasCallLog, noteWhere);
  if (!backend) return SayFailure("cannot show the window: " + error);
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error, &lookedIn)) return SayFailure(error);
  SetMidasDevice(&kSdlMidasDevice);
  // The closing picture stands its time however fast a message poll is.
  return RunProgram(*backend, OrbProgram, {kClosingDrainPolls, kClosingPictureSeconds});
}
