// Which of SDL's video drivers the live window opens, and how it measures
// the display. One file for each system.
#pragma once
#include <string>

// Points SDL at the display there is, before SDL's video starts. False,
// with Error saying why, when there is none; DisplayName is what the
// display is called, for a message (may be empty).
bool ChooseDisplay(std::string& Error, std::string& DisplayName);
