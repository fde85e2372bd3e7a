// The requests to end a program that the system sends it, held while no
// one is there to turn them into an orderly exit. One file for each system.
#pragma once

// POSIX: SIGINT, SIGTERM and SIGHUP end the show in order only while a
// handler (SDL's) turns them into a request to quit; before it is in place,
// and after the defaults are back, any of them would end the process on the
// spot, so they are held meanwhile. SDL hears SIGINT and SIGTERM only;
// TakeHangUp passes a hang-up (the terminal closed) on as SIGTERM, where
// nothing else was set for it, so that a hang-up ignored from outside
// (nohup) stays ignored.
// Windows: the show is a GUI program with no console to send these; closing
// its window is the request, and there is nothing to hold.
void HoldEndSignals(bool Hold);
void TakeHangUp(bool Take);
