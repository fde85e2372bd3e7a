// The backend in a web page (an emscripten build): the form's window is the
// page's canvas, Module.canvas; the clock is the page's, and every wait of
// the message loop, between ticks as in the paced message polls, hands the
// thread back to the browser (ASYNCIFY's sleep), so that the page stays
// responsive and the sound goes on. The page's input is its own: the show's
// queue stays empty. A browser shows at most one picture per refresh of its
// display, so the ticks keep their clock and the canvas is drawn once per
// animation frame, with the last paint; a paint that a later one replaces
// before the frame comes is never drawn.
//
// What the page may set on Module to follow the show:
//   onPaint(tick)               after each draw of the canvas; tick: ticks
//                               dispatched when the picture drawn was painted
//   drawEachPaint               true: every paint is drawn at once, not at the
//                               next animation frame (a test that checks every
//                               tick's frame, on a virtual clock)
//   onErrorReport(title, text)  the error report; it is on the console too
#pragma once
#include <memory>
#include <string>

#include "platform/vcl/Backend.h"

// Null when the page has no canvas to draw on, with the reason in Error.
std::unique_ptr<TBackend> OpenWebBackend(std::string& Error);
