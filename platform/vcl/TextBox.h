// A message box with the text a program has for its user before it starts
// (its help, its version, why its command line is refused), for when the
// program has no console to say it on (platform/os/Console.h). Waits until
// it is dismissed. One file for each system: on POSIX, where every program
// has its standard streams, the text goes there.
#pragma once
#include <string>

enum class TTextBoxKind { Information, Error };

void ShowTextBox(TTextBoxKind Kind, const std::string& Title, const std::string& Text);
