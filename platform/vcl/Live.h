// The backend on the user's display: a real window, a 10 ms timer in the
// event loop, and message boxes.
#pragma once
#include <memory>
#include <string>

#include "vcl/Backend.h"

// Opens the display. On failure returns null and says why in Error.
std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error);
