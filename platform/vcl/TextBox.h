// A message box with the text a program has for its user before it starts
// (its help, its version, why its command line is refused, a screen saver's
// settings, of which there are none), for when the program has no console
// to say it on (platform/os/Console.h). Waits until it is dismissed. One
// file for each system: on POSIX, where every program has its standard
// streams, the text goes there.
#pragma once
#include <string>

enum class TTextBoxKind { Information, Error };

// Owner, if not 0, is the window the box stands over and holds while it is
// up (a handle, as a screen saver is given it); one that is not there is
// taken as none.
void ShowTextBox(TTextBoxKind Kind, const std::string& Title, const std::string& Text,
                 unsigned long Owner = 0);
