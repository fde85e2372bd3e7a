// The error report on the user's display: SDL's message box, drawn by a
// child process of the show's own, so that the show keeps hearing its
// signals while the box waits for OK. A request to end the show (SIGINT,
// SIGTERM, SIGHUP, a close request: SDL's quit event) takes the box down at
// once and is left in the event queue, where the message loop ends the show
// the usual way; so does the window's destruction by another client. The
// box's processes end with the show, whichever way it ends.
#pragma once
#include <SDL.h>

#include <string>

// Shows the report and waits until it is dismissed or the show is asked to
// end. Window, if not null, is the show's window: the box stands centred
// over it. False when no box could be shown, as once the window has been
// destroyed by another client.
bool ShowReportBox(SDL_Window* Window, const std::string& Title, const std::string& Text);
