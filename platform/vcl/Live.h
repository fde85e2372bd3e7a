// The backend on the user's display: a real window, a 10 ms timer in the
// event loop, and message boxes.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Backend.h"

// Lines for the opt-in tick log, asked for once the window has been
// destroyed (so after the form's OnDestroy has run), or when the backend
// goes if the window never was.
using TExitNotes = std::function<std::vector<std::string>()>;

// Opens the display. On failure returns null and says why in Error. From
// here on SIGINT, SIGTERM and SIGHUP end the show through the orderly exit,
// also while an error report is up, a window destroyed by another client is
// taken as a close request, and a display that goes away ends it with a
// message and a non-zero exit code.
std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error,
                                          TExitNotes ExitNotes = nullptr);
