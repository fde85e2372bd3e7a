// What the live window asks of the X server directly, beyond SDL.
#pragma once
#include <SDL.h>

#include "vcl/Graphics.h"

// Has the X server fill the window with Color itself wherever the window has
// nothing to show, from the moment it is mapped: so the window never shows
// what lay beneath it before its first paint. Does nothing on other displays.
void SetServerBackground(SDL_Window* Window, TColor Color);
