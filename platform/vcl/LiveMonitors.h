// Which monitor of the desktop the show's window goes on, and where it
// lies there.
#pragma once
#include <SDL.h>

#include <string>

struct TMonitor {
  SDL_Rect Bounds{};  // in the desktop's pixels
  // SDL's display of it, which SDL can make a window full screen on; -1 for
  // one of several monitors of an X screen that SDL sees as one display.
  int SdlDisplay = -1;
};

// The monitors are counted as SDL counts its displays, the primary first;
// where SDL sees one X screen that RandR divides into several monitors,
// those, the primary first. The one Wanted (-1: the primary). A number the
// desktop has no monitor for is said in one line and the primary taken.
// False, with Error saying why, when the desktop's size cannot be read.
bool ChooseMonitor(int Wanted, TMonitor& Monitor, std::string& Error);

// A window's origin on one axis when centred in Size from Origin: the
// quotient with its fraction dropped, never before Origin.
int CentredOn(int Origin, int Size, int WindowSize);
