// What the live window asks of the X server directly, beyond SDL.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/vcl/Graphics.h"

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

// Another client may destroy the window (xdotool windowclose). Each request
// on it then fails with BadWindow or BadDrawable (GLX's own BadDrawable for
// a swap), which Xlib's own handler would print as a dump and exit on; here
// they record that the window is gone, and from then on every error is
// taken in until the watch ends. Any other error goes on to the handler
// there was before.
// Watch from the window's creation; end the watch once it is destroyed here,
// which also takes in the errors that its destruction may still bring. (A
// window another program lends is watched by its own backend, LiveHost.h.)
void WatchForTheWindowsEnd(SDL_Window* Window);
bool TheWindowWasDestroyed();
// Asks the server about the window, for when nothing is painted in it.
void LookForTheWindowsEnd();
void EndTheWindowWatch();

// The monitors RandR divides the X screen into, the primary first and the
// others in the server's order; empty where the show is not on X11 or the
// server keeps no such list.
std::vector<SDL_Rect> XScreenMonitors();

// Tells the window manager that the window, not yet mapped, is to be full
// screen: it then covers the monitor the window stands on. Without a window
// manager the window stays as it was made.
void AskFullscreen(SDL_Window* Window);
