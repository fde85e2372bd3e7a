// Shows 0x00RRGGBB pixels in an X window with Xlib alone, each picture
// whole or not at all: the caller draws into a canvas the presenter keeps,
// and each put is one request the server carries out at once. Where the
// server shares memory with the show (MIT-SHM, a local display) the canvas
// is that memory when the window's visual lays pixels out as the words do
// (24-bit true colour, 32 bits a pixel), so a put copies nothing on the
// show's side; elsewhere the picture goes to the server into a pixmap of
// its own and is copied from there, converted to the visual's layout where
// it differs. No SDL: any X11 window path can use it.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

class TX11Presenter {
 public:
  TX11Presenter() = default;
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;
  ~TX11Presenter() { Release(); }

  // Shows in Target, of visual V and Depth on Dpy, from now on. False when V
  // is not a true-colour visual, which has no fixed layout to put pixels in.
  bool Attach(Display* Dpy, Drawable Target, Visual* V, int Depth);
  // Lets go of all it made on the display; Attach starts again.
  void Release();

  // Width by Height words to draw in, rows Width apart, kept from put to
  // put; a new size gives new memory, of no particular content. Null when
  // the display cannot take a picture of that size.
  std::uint32_t* Canvas(int Width, int Height);
  // Shows the whole canvas at (Left, Top) of the target.
  void Put(int Left, int Top);
  // Fills a rectangle of the target with black.
  void Black(int Left, int Top, int Width, int Height);
  // Whether pictures go through memory shared with the server.
  bool Shared() const { return shared_; }

 private:
  void DropImage();
  bool MakeShared();
  bool MakePlain();
  void Convert(std::uint8_t* Image);
  unsigned long PixelOf(std::uint32_t Rgb) const;

  Display* dpy_ = nullptr;
  Drawable target_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  int bitsPerPixel_ = 0;
  bool native_ = false;     // the words are the visual's pixels as they stand
  bool shareable_ = false;  // the server offers MIT-SHM
  // The visual's value of each 8-bit channel, and the bits a 32-bit visual
  // keeps for alpha (set: opaque).
  unsigned long red_[256] = {}, green_[256] = {}, blue_[256] = {};
  unsigned long opaque_ = 0;

  int width_ = 0, height_ = 0;  // the canvas's
  XImage* image_ = nullptr;     // its data never Xlib's to free
  bool shared_ = false;
  XShmSegmentInfo segment_{};
  Pixmap back_ = 0;                    // the plain way: the picture lands here first
  std::vector<std::uint32_t> canvas_;  // unless the canvas is the image's memory
  std::vector<std::uint8_t> plain_;    // a plain image's memory, when not the canvas
};
