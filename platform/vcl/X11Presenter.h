// Puts 0x00RRGGBB pictures into an X window, each one whole, with Xlib
// alone (no SDL), into a window any client made. Through the server's
// shared memory (MIT-SHM) where it offers it to the show: either one image
// kept from put to put, each put waited for, or two images taken in turn,
// each put with a request for a completion event, which the next pictures'
// turns take in without waiting while the server keeps up. Where the server
// cannot share memory with the show (no MIT-SHM, a remote display): the
// picture sent into a pixmap and copied from there at once, since a window
// would show the cuts between the requests a large image takes. Where the
// window's visual lays pixels out as the words do (24-bit true colour, 32
// bits a pixel, the show's byte order), the words drawn are the image's
// memory; any other true-colour visual gets them converted at each put.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

class TX11Presenter {
 public:
  // Kept: what is drawn stays from put to put, so that a caller may draw
  // only some of it again. InTurn: each picture is drawn whole into the
  // image the server is not reading; the connection's events must then be
  // the presenter's alone to read (completion events).
  enum class TImages { Kept, InTurn };

  TX11Presenter() = default;
  ~TX11Presenter() { Close(); }
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;

  // Shows in Window on Dpy (the caller's, open until Close) from now on.
  // False, holding nothing, with Why set, where the window cannot be found
  // or its visual is not true colour, which has no fixed layout to put
  // pixels in. The caller then presents otherwise.
  bool Open(Display* Dpy, unsigned long Window, TImages Images, std::string& Why);
  // Lets go of all it made on the display, every put answered first.
  void Close();
  bool IsOpen() const { return dpy_ != nullptr; }

  // Pictures of Width by Height from now on: new images where the size
  // changed, of no particular content. False, with Why set, where the
  // display cannot take a picture of that size.
  bool Size(int Width, int Height, std::string& Why);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Why the pictures go through a pixmap, not shared memory; empty while
  // they share it.
  const std::string& PlainBecause() const { return plainBecause_; }
  bool Shared() const { return plainBecause_.empty(); }
  // Whether the words drawn are the image's own memory, converted nowhere.
  bool Direct() const { return native_; }

  // The picture to draw next, Width by Height words, Pitch() words a row.
  // In turn: the image the server is not reading; when it still is (the
  // server is two pictures behind) this waits for its completion. Null
  // before Size.
  std::uint32_t* Back();
  int Pitch() const { return pitch_; }

  // Has the server show the picture drawn into Back() at (X, Y) of the
  // window. Kept: once this returns the server has it. In turn: the request
  // is sent at once and nothing waits for it, and the next Back() is the
  // other image. False when the request could not be sent.
  bool Present(int X, int Y);
  // Has the server show the picture presented last once more (an exposed
  // window), without waiting; false when there is none.
  bool Repeat(int X, int Y);
  // Fills a rectangle of the window with black.
  void Black(int X, int Y, int Width, int Height);

  // Takes in the completion events that have come, without waiting; how
  // many pictures the server has finished with so far.
  std::int64_t Completed();
  // Waits until the server has finished with every picture presented.
  void Finish();

 private:
  struct TImage {
    XImage* Image = nullptr;
    XShmSegmentInfo Segment{};
    bool Attached = false;  // the server has the segment
    int Pending = 0;        // puts whose completion is not yet in
  };
  bool MakeImage(TImage& Image, std::string& Why);
  bool MakePlain(std::string& Why);
  void DropImages();
  void FreeImage(TImage& Image);
  bool Put(TImage& Image, int X, int Y);
  void Convert(XImage* Image);
  unsigned long PixelOf(std::uint32_t Rgb) const;
  void Take(const XEvent& Event);
  void WaitFor(TImage& Image);

  Display* dpy_ = nullptr;
  ::Window window_ = 0;
  TImages mode_ = TImages::Kept;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  bool shareable_ = false;  // the server offers MIT-SHM, in the show's byte order
  bool layout_ = false;     // the visual's pixels are 0x00RRGGBB words
  bool native_ = false;     // and so are the images' pixels as they stand
  // The visual's value of each 8-bit channel, and the bits a 32-bit visual
  // keeps for alpha (set: opaque).
  unsigned long red_[256] = {}, green_[256] = {}, blue_[256] = {};
  unsigned long opaque_ = 0;
  int completionType_ = -1;

  int width_ = 0, height_ = 0, pitch_ = 0;
  TImage images_[2];  // shared; the second only in turn
  // Without shared memory: the picture in the show's memory, sent whole
  // into a pixmap at each put and copied from there.
  std::string plainBecause_;
  XImage* plain_ = nullptr;
  std::vector<std::uint8_t> plainBytes_;  // its memory
  Pixmap pixmap_ = 0;
  // The words drawn, where the visual needs them converted.
  std::vector<std::uint32_t> canvas_;
  int next_ = 0;            // the shared image Back() gives
  bool presented_ = false;  // the window has had a picture of this size
  std::int64_t completed_ = 0;
};
