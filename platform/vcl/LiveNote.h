// A small message box with an OK button, for what a program has to tell the
// user outside any show (a screen saver's settings, of which there are
// none). Windows only.
#pragma once
#include <string>

// Owner, if not 0, is the window the box stands over and holds while it is
// up (a handle, as a screen saver is given it). Returns once it is
// dismissed.
void ShowNoteBox(unsigned long Owner, const std::string& Title, const std::string& Text);
