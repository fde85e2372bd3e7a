// A window another program made and lends the show, as each system lets a
// program draw in it: its size, pixels put into it, and what the system
// says about it. Nothing here maps, unmaps, moves, resizes, restacks,
// reparents or destroys it. One file for each system; this header names no
// type of either.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// What came from the system about the window since the last look.
struct THostNews {
  bool Gone = false;     // destroyed: nothing more can be drawn
  bool Resized = false;  // Width and Height are new
  bool Exposed = false;  // some of it must be drawn again
  int Width = 0, Height = 0;
};

class THostWindow {
 public:
  virtual ~THostWindow() = default;
  // The window's id as the user gave it, for what is said about it.
  virtual std::string Name() const = 0;
  // Its size when first looked at, pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Waits up to Milliseconds, or until the system may have news, or a
  // signal came; true when it may have.
  virtual bool Wait(int Milliseconds) = 0;
  // Takes in what the system has sent.
  virtual THostNews Fetch() = 0;
  // Width by Height 0x00RRGGBB words to draw in, rows Width apart, kept
  // from put to put; a new size gives new memory, of no particular content.
  // Null when nothing of that size can be shown.
  virtual std::uint32_t* Canvas(int Width, int Height) = 0;
  // Shows the whole canvas at (Left, Top) of the window, all at once.
  virtual void Put(int Left, int Top) = 0;
  // Paints a rectangle of the window black.
  virtual void Black(int Left, int Top, int Width, int Height) = 0;
  // How the pictures reach the window, for the tick log.
  virtual const char* Path() const = 0;
};

// The window Id (0 with Root: the screen's root, or the virtual root a
// window manager names) on the display there is; Name is the window as the
// user gave it (empty: its id, in hex). Null, with Error saying why, when
// there is none or it cannot be drawn in.
std::unique_ptr<THostWindow> OpenHostWindow(unsigned long Id, bool Root, const std::string& Name,
                                            std::string& Error);
