#include "shell/LiveShow.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "platform/vcl/System.h"
#include "platform/vcl/UserText.h"
#include "shell/DataDir.h"
#include "shell/Program.h"
#include "shell/ShowReset.h"
#include "shell/WindowIcon.h"
#include "show/StageScript.h"

int PlayLiveShow(TLiveShow Show) {
  Show.Display.Icon.assign(kWindowIcon, kWindowIcon + kWindowIconSize * kWindowIconSize);
  Show.Display.IconSize = kWindowIconSize;
  // A closing picture that cannot be opened is reported with where it was
  // looked for: the data folder, or all the folders when none held the data.
  std::vector<std::string> lookedIn;
  const std::string endPicture = std::string("\"") + kEndPictureFile + "\"";
  auto noteWhere = [&lookedIn, &endPicture](const std::string& Text) {
    if (lookedIn.empty() || Text.find(endPicture) == std::string::npos) return Text;
    return Text + " (" + LookedInText(lookedIn) + ")";
  };
  std::string error;
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend =
      OpenLiveBackend(error, Show.Display, MidasCallLog, noteWhere);
  if (!backend) return SayFailure("cannot show the window: " + error);
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error, &lookedIn)) return SayFailure(error);
  // Without a device the music layer plays nothing, and opens no sound.
  if (Show.Music) SetMidasDevice(&kSdlMidasDevice);
  // The closing picture stands its time however fast a message poll is.
  const TPollPace pace{kClosingDrainPolls, kClosingPictureSeconds};
  if (!Show.Repeat) return RunProgram(*backend, OrbProgram, pace);
  return RunProgramRepeating(*backend, OrbProgram,
                             [] {
                               ResetShowToProgramStart();
                               ClearMidasCallLog();  // what the tick log ends with: the last run's
                             },
                             pace);
}
