// Command line of the show.
#pragma once
#include <optional>
#include <string>

#include "platform/vcl/Live.h"
#include "shell/CommandLine.h"

struct TOrbOptions {
  bool Help = false;
  bool Version = false;
  // One of --scale, --fullscreen (or --fit), --window-id, --root.
  bool ModeGiven = false;
  bool Sound = false;  // --sound: music in a window lent by another program too
  TLiveDisplay Display;

  // Drawing in a window another program lent (a screen saver's hack): the
  // show then starts again at its end, silent unless Sound.
  bool Hosted() const { return Display.Mode == TDisplayMode::Foreign; }
};

// Parses argv; on a bad command line returns nothing and sets Error.
std::optional<TOrbOptions> ParseOrbOptions(int argc, char** argv, std::string& Error,
                                           TSystem System = kThisSystem);

// A window's id, decimal or 0x-hex, as screen savers hand it over: an X
// window's 29 bits, or a Windows handle.
std::optional<unsigned long> ParseWindowId(const std::string& Text);

// A screen saver names the window its hack draws in with
// XSCREENSAVER_WINDOW: taken when no display mode was asked for, and by
// --root, which otherwise means the screen's root window. False, with Error
// set, when Value (may be null) is set but names no window.
bool TakeScreensaverWindow(TOrbOptions& Options, const char* Value, std::string& Error);

// What --help prints, in the words of System.
std::string OrbHelp(TSystem System = kThisSystem);
