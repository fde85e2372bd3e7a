#include "shell/LiveShow.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/midas/MidasOutput.h"
#include "platform/midas/MidasSdl.h"
#include "platform/vcl/System.h"
#include "shell/DataDir.h"
#include "shell/Program.h"
#include "shell/ShowReset.h"
#include "shell/WindowIcon.h"
#include "show/StageScript.h"

int PlayLiveShow(TLiveShow Show) {
  Show.Display.Icon.assign(kWindowIcon, kWindowIcon + kWindowIconSize * kWindowIconSize);
  Show.Display.IconSize = kWindowIconSize;
  std::string error;
  // The music calls go into the opt-in tick log, for the tests of the exit.
  std::unique_ptr<TBackend> backend = OpenLiveBackend(error, Show.Display, MidasCallLog);
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  // Only now: the tick log's path means what it says where orb was started.
  if (!EnterDataDir(std::nullopt, error)) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 1;
  }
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
