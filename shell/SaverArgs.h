// What Windows asks of a screen saver (a .scr) on its command line: "/s"
// to show it, "/p HWND" to draw it in a preview box, "/c" (or nothing) for
// its settings, with "/c:HWND" naming the window that asks. Either slash or
// dash, any case, and the window's handle after a space or a colon.
#pragma once
#include <string>

enum class TSaverRun {
  Show,       // /s: full screen, over and over, until a key, a click or a move
  Preview,    // /p HWND: in that window, until it goes
  Configure,  // /c or no argument: there is nothing to set
  Bad,        // Error says why
};

struct TSaverArgs {
  TSaverRun Run = TSaverRun::Configure;
  // Preview: the box to draw in. Configure: the window the settings would
  // stand over, 0 for none.
  unsigned long Window = 0;
  std::string Error;
};

TSaverArgs ParseSaverArgs(int argc, char** argv);
