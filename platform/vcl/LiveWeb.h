// The backend in a web page (an emscripten build): the form's window is the
// page's canvas, Module.canvas; timer ticks fall on the fixed grid of the
// desktop loop, and every wait between them, as every paced message poll,
// hands the thread back to the browser (ASYNCIFY's sleep), so that the page
// stays responsive and the sound goes on. The page's input is its own: the
// show's queue stays empty.
//
// What the page may set on Module to follow the show:
//   onPaint(tick)               after each paint; tick: ticks dispatched so far
//   onErrorReport(title, text)  the error report; it is on the console too
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/Backend.h"

struct TWebDisplay {
  // The first PacedPolls message polls take PacedPollSeconds together, as
  // the desktop's do (TPollPacer).
  std::int64_t PacedPolls = 0;
  double PacedPollSeconds = 0;
};

// Null when the page has no canvas to draw on, with the reason in Error.
std::unique_ptr<TBackend> OpenWebBackend(std::string& Error, const TWebDisplay& Display = {});
