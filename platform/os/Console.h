// Whether the program's standard output and error reach anyone. They always
// do on POSIX. On Windows a GUI program (orb.exe) has none of its own, and a
// console program started by a double click has a console window of its own
// that closes as it exits: text for the user then goes to a message box.
// One file for each system.
#pragma once

// Called first thing in main: a GUI program on Windows started from a
// console takes its parent's for the streams that reach nothing, so that
// its text appears at the prompt it was started from. True when the streams
// reach someone.
bool ReachConsole();

// What ReachConsole found; true before it was called.
bool HasConsole();
