// Which of SDL's video drivers the live window opens, and how it measures
// the display. One file for each system.
#pragma once
#include <string>

// Points SDL at the display there is, before SDL's video starts. False,
// with Error saying why, when there is none; DisplayName is what the
// display is called, for a message (may be empty).
bool ChooseDisplay(std::string& Error, std::string& DisplayName);

// Whether the display has a window of this id, as --window-id names one:
// an X window (LiveX11.cpp), or on Windows a window's handle.
bool ForeignWindowExists(unsigned long Id);
