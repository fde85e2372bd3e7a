// The show as the program finds it when it starts: every module-level
// object of the form's unit and of the subsystems it draws with.
#pragma once

// Puts every one of them back to its program-start value and frees the
// frame buffers, as if the process had just started: a show that begins
// again from here (FormCreate, then its first tick) draws the very frames
// it drew the first time. Only between runs, with no form alive.
void ResetShowToProgramStart();
