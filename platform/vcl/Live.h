// The backend on the user's display: a real window, a 10 ms timer in the
// event loop, and message boxes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Backend.h"

// Lines for the opt-in tick log, asked for once the window has been
// destroyed (so after the form's OnDestroy has run), or when the backend
// goes if the window never was.
using TExitNotes = std::function<std::vector<std::string>()>;

// What the program adds to the text of an error report, which is shown in
// the report's box and said on standard error as it is returned.
using TReportNote = std::function<std::string(const std::string& Text)>;

// How the window shows the form. Every mode but the first draws the
// picture at a whole-number scale, each of its pixels a block of one colour,
// centred, with black around it where the window is larger; Esc and q then
// end the show as a close request does. The modes with a window of the
// show's own put it on one monitor: the primary, or the one Monitor names.
enum class TDisplayMode {
  Window,      // the form's window as designed, centred, keys ignored
  Scaled,      // a borderless window Scale times the form's size, centred; a
               // scale too large for the monitor is brought down to one that fits
  Fullscreen,  // the whole monitor at the largest scale that fits, no pointer
  // A window another program made and lends the show (a screen saver's, a
  // preview box): it is drawn in at the largest whole scale that fits, or
  // shrunk by the smallest whole factor that fits where even its own size
  // does not, and following its size; it is never mapped, unmapped, moved,
  // resized, restacked, reparented or destroyed, and no window of the
  // show's own is made. Every request to end (a stop signal, the window
  // destroyed) is one to end the program, and so is the window's end.
  Foreign,
};

constexpr int kMaxScale = 8;

struct TLiveDisplay {
  TDisplayMode Mode = TDisplayMode::Window;
  int Scale = 1;               // Scaled: 1 to kMaxScale
  // The monitor the window goes on, counted as SDL counts its displays (the
  // primary is 0); -1: the primary.
  int Monitor = -1;
  // Fullscreen: the largest area of the form's shape, each of its pixels
  // the picture's pixel nearest its centre, in place of whole blocks.
  bool Fit = false;
  // Foreign: the X window, or on Windows the HWND; with Root, the screen's
  // root window (or the virtual root a window manager names) instead.
  unsigned long WindowId = 0;
  bool Root = false;
  std::string WindowName;  // Foreign: the window as the user gave it, for messages
  // A screen saver's own window: a key, a click, a move of the pointer by
  // more than a few pixels or the focus lost ends the program, as a request
  // to end it.
  bool EndOnInput = false;
  // The window's icon, IconSize by IconSize 0xAARRGGBB words, rows top-down;
  // none when empty.
  std::vector<std::uint32_t> Icon;
  int IconSize = 0;
};

// Opens the display. On failure returns null and says why in Error. From
// here on SIGINT, SIGTERM and SIGHUP end the show through the orderly exit,
// also while an error report is up, a window destroyed by another client is
// taken as a close request, and a display that goes away ends it with a
// message and a non-zero exit code.
std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error,
                                          const TLiveDisplay& Display = {},
                                          TExitNotes ExitNotes = nullptr,
                                          TReportNote ReportNote = nullptr);
