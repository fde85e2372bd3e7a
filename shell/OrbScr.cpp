// Program entry of the Windows screen saver, orb.scr: the show full screen,
// over and over, silent, until a key, a click or a move of the mouse (/s);
// the same in the preview box of the screen saver settings until the box
// goes (/p); and for its settings (/c, or nothing) a note that there are
// none.
#include "platform/vcl/TextBox.h"
#include "platform/vcl/UserText.h"
#include "shell/LiveShow.h"
#include "shell/SaverArgs.h"

int main(int argc, char** argv) {
  // Before anything is opened, as for orb itself.
  TakeStandardStreams();
  const TSaverArgs args = ParseSaverArgs(argc, argv);
  TLiveShow show;
  show.Music = false;
  show.Repeat = true;
  switch (args.Run) {
    case TSaverRun::Bad:
      SayFailure(args.Error + "\nusage: orb.scr [/s | /p HWND | /c[:HWND]]");
      return kUsageExitCode;
    case TSaverRun::Configure:
      ShowTextBox(TTextBoxKind::Information, "orb",
                  "The orb screen saver has nothing to set: it plays the show, silent, over and "
                  "over, until a key, a click or a move of the mouse.",
                  args.Window);
      return 0;
    case TSaverRun::Show:
      show.Display.Mode = TDisplayMode::Fullscreen;
      show.Display.EndOnInput = true;
      break;
    case TSaverRun::Preview:
      show.Display.Mode = TDisplayMode::Foreign;
      show.Display.WindowId = args.Window;
      break;
  }
  return PlayLiveShow(show);
}
