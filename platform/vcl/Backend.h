// What the window layer needs from the machine it runs on: one window, an
// event queue with a message loop, and a modal error report. One backend
// puts them on a real display, another keeps them in memory.
#pragma once
#include <string>

#include "platform/vcl/Graphics.h"
#include "platform/win32/Win32.h"

class TApplication;

struct TWindowDesc {
  std::string Caption;
  int Left = 0, Top = 0;     // used when not centred
  int Width = 0, Height = 0;  // client area, pixels
  bool Borderless = false;
  bool ScreenCenter = false;  // centred when first shown
  TColor Color = clBtnFace;   // background where the picture does not reach
};

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Makes the window, not yet shown. Raises Exception on failure.
  virtual void CreateWindow(const TWindowDesc& Desc) = 0;
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  virtual void DestroyWindow() = 0;
  // Paints the whole window now: the background colour, then Picture (may be
  // null) unscaled at the top-left corner, cut at the window's edges. What is
  // painted stays and is painted again whenever the window is exposed. A
  // picture that fills the window exactly may be moved into the window's own
  // memory (TPixelLoan), so that it is drawn there from then on.
  virtual void PaintWindow(TBitmap* Picture, TColor Background) = 0;
  // Dispatches timer ticks (App.DispatchTimer) and window events until
  // App.Terminated().
  virtual void RunMessageLoop(TApplication& App) = 0;
  // One non-blocking poll of the queue: removes one pending message if there
  // is one, dispatches nothing.
  virtual bool PollMessage(MSG& Msg) = 0;
  virtual void ShowErrorReport(const std::string& Title,
                               const std::string& Text) = 0;
};

// Composes a window picture into a 32-bit surface: Background everywhere,
// then Picture at (0, 0), cut at the surface's edges.
void ComposeWindow(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background);

// Where a form's picture lies in a window that shows it magnified: each of
// its pixels a Scale by Scale block, its top-left corner at (Left, Top) of
// the window, which may lie outside it.
struct TPlacement {
  int Scale = 1;
  int Left = 0, Top = 0;
};

// The form's picture at FixedScale (0: the largest whole scale that fits,
// at least 1), centred in the window with the fraction dropped.
TPlacement PlaceForm(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight,
                     int FixedScale);

// ComposeWindow magnified: Surround outside the form's area; inside it
// Picture's pixels as blocks, cut at the form's edges, and Background where
// the picture does not reach; all cut at the surface's edges. Picture (may
// be null) must not be on a magnified loan.
void ComposeScaled(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background, int FormWidth,
                   int FormHeight, const TPlacement& At, TColor Surround);

// The paint of a magnified window. A picture of the form's size whose area
// lies wholly in the surface moves into it at the placement, the surround
// painted as it moves in, and is drawn there at scale from then on, so that
// later paints copy nothing; any other picture is composed.
void PaintScaled(TPixelLoan& Loan, std::uint32_t* Pixels, int Width, int Height, int Pitch,
                 TBitmap* Picture, TColor Background, int FormWidth, int FormHeight,
                 const TPlacement& At, TColor Surround);
