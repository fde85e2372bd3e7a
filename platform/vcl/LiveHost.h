// The backend that draws the show in a window another program lent it
// (TDisplayMode::Foreign): the same on every system, over the system's own
// way into that window (HostWindow.h). It makes no window and no renderer
// of its own, so nothing can change that window's size, mapping or place.
#pragma once
#include <memory>
#include <string>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Live.h"

// Opens the window the display names; on failure returns null and says why
// in Error. From here on SIGINT, SIGTERM and SIGHUP are requests to end the
// program (TWindowEvent::Quit), and so is the window's destruction, said
// in one line.
std::unique_ptr<TBackend> OpenHostBackend(std::string& Error, const TLiveDisplay& Display,
                                          TExitNotes ExitNotes, TReportNote ReportNote);
