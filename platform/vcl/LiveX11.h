// What the live window asks of the X server directly, beyond SDL.
#pragma once
#include <SDL.h>

#include "vcl/Graphics.h"

// Has the X server fill the window with Color itself wherever the window has
// nothing to show, from the moment it is mapped: so the window never shows
// what lay beneath it before its first paint. Does nothing on other displays.
void SetServerBackground(SDL_Window* Window, TColor Color);

// Once the connection to the X server is lost nothing more can be shown:
// the process says so in one line and ends with kDisplayLostExitCode, at
// once, without running the exit handlers while the music's thread still
// plays.
constexpr int kDisplayLostExitCode = 1;
void EndWhenTheDisplayGoes();

// Whether the X display has a window of this id: asked on a connection of
// its own with the errors caught, since Xlib's default for a window that is
// not there ends the process.
bool ForeignWindowExists(unsigned long Id);
