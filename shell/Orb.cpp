// Program entry of the show on the user's display; the orderly exit follows
// the program's body.
#include <cstdio>
#include <cstdlib>

#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "shell/DataDir.h"
#include "shell/OrbOptions.h"
#include "shell/Program.h"
#include "shell/Version.h"
#include "shell/WindowIcon.h"
#include "show/StageScript.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/System.h"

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
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error, &lookedIn)) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 1;
  }
  SetMidasDevice(&kSdlMidasDevice);
  // The closing picture stands its time however fast a message poll is.
  return RunProgram(*backend, OrbProgram, {kClosingDrainPolls, kClosingPictureSeconds});
}
