// Puts 0x00RRGGBB pixels into an X window or pixmap with Xlib alone:
// straight from the caller's memory where the drawable's visual lays its
// pixels out that way (24-bit true colour, 32 bits a pixel), converted to
// the visual's own layout otherwise. No SDL: any X11 path can use it.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

class TX11Presenter {
 public:
  TX11Presenter() = default;
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;
  ~TX11Presenter();

  // Draws into Target of visual V and Depth on Dpy from now on. False when
  // V is not a true-colour visual, which has no fixed layout to put pixels
  // in.
  bool Attach(Display* Dpy, Drawable Target, Visual* V, int Depth);
  // Puts Width by Height words, rows Width apart, at (Left, Top).
  void Put(const std::uint32_t* Pixels, int Width, int Height, int Left, int Top);
  // Fills a rectangle with black.
  void Black(int Left, int Top, int Width, int Height);
  // Lets go of what it made on the display; Attach starts again.
  void Release();

 private:
  unsigned long PixelOf(std::uint32_t Rgb) const;

  Display* dpy_ = nullptr;
  Drawable target_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  int bitsPerPixel_ = 0;
  bool native_ = false;  // the words are the visual's pixels as they stand
  // The visual's value of each 8-bit channel, and the bits a 32-bit visual
  // keeps for alpha (set: opaque).
  unsigned long red_[256] = {}, green_[256] = {}, blue_[256] = {};
  unsigned long opaque_ = 0;
  XImage* image_ = nullptr;  // of the last size put, its data not its own
  std::vector<std::uint32_t> converted_;
};
