// Puts 32-bit pictures into an X window through the server's shared memory
// (MIT-SHM), with no round trip a frame: two shared images taken in turn,
// each put with a request for a completion event, which the next pictures'
// turns take in without waiting while the server keeps up. The presenter
// talks to the server on a connection of its own, so that no other event
// loop swallows its completion events, and draws into a window that any
// client made.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>

class TShmPresenter {
 public:
  TShmPresenter() = default;
  ~TShmPresenter() { Close(); }
  TShmPresenter(const TShmPresenter&) = delete;
  TShmPresenter& operator=(const TShmPresenter&) = delete;

  // Connects to DisplayName (null: $DISPLAY) and makes two shared images of
  // Width by Height for Window. False, holding nothing, with Why set, where
  // this cannot work: no such display, a server without MIT-SHM or one that
  // cannot attach this machine's shared memory (a remote display), a
  // window whose visual is not 24-bit true colour laid out as 0x00RRGGBB
  // words in this machine's byte order. The caller then presents otherwise.
  bool Open(const char* DisplayName, unsigned long Window, int Width, int Height,
            std::string& Why);
  void Close();
  bool IsOpen() const { return dpy_ != nullptr; }

  // The picture to draw next, Width by Height 0x00RRGGBB words, Pitch()
  // words a row: the image the server is not reading. When it still is
  // (the server is two pictures behind) this waits for its completion.
  // Null once the connection has failed.
  std::uint32_t* Back();
  int Pitch() const { return width_; }

  // Has the server show the picture drawn into Back() at (X, Y) of the
  // window; the request is sent at once and nothing waits for it. The next
  // Back() is the other image. False when the request could not be sent.
  bool Present(int X, int Y);

  // Takes in the completion events that have come, without waiting; how
  // many pictures the server has finished with so far.
  std::int64_t Completed();
  // Waits until the server has finished with every picture presented.
  void Finish();

  // The connection's descriptor, for a loop that waits on it.
  int Descriptor() const;

 private:
  struct TImage {
    XImage* Image = nullptr;
    XShmSegmentInfo Segment{};
    bool Attached = false;  // the server has the segment
    bool Busy = false;      // put, its completion not yet in
  };
  bool MakeImage(TImage& Image, Visual* VisualOf, int Depth, std::string& Why);
  void FreeImage(TImage& Image);
  void Take(const XEvent& Event);
  void WaitFor(TImage& Image);

  Display* dpy_ = nullptr;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  int completionType_ = 0;
  int width_ = 0, height_ = 0;
  TImage images_[2];
  int next_ = 0;  // the image Back() gives
  std::int64_t completed_ = 0;
};
