// What the live window needs of the operating system beside SDL: holding
// the requests to end until SDL turns them into its quit event, the display
// to open, and a sleep that never ends early. One file for each system.
#pragma once
#include <chrono>
#include <string>

// POSIX: SIGINT, SIGTERM and SIGHUP end the show in order only while SDL's
// handlers turn them into a quit event; before SDL has put them in place,
// and after it has put the defaults back, any of them would end the process
// on the spot, so they are held meanwhile. SDL hears SIGINT and SIGTERM
// only; TakeHangUp passes a hang-up (the terminal closed) on as SIGTERM.
// Windows: the show is a GUI program with no console to send these; closing
// its window is the request, and there is nothing to hold.
void HoldEndSignals(bool Hold);
void TakeHangUp(bool Take);

// Points SDL at the display there is. False, with Error saying why, when
// there is none; DisplayName is what the display is called, for a message
// (may be empty).
bool ChooseDisplay(std::string& Error, std::string& DisplayName);

// Whether the display has a window of this id, as --window-id names one:
// an X window (LiveX11.cpp), or on Windows a window's handle.
bool ForeignWindowExists(unsigned long Id);

// Sleeps until Due and never returns before it.
void SleepUntil(std::chrono::steady_clock::time_point Due);
