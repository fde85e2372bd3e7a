// Puts 32-bit pictures into an X window, each one whole, with no round trip
// a frame. Through the server's shared memory (MIT-SHM): two shared images
// taken in turn, each put with a request for a completion event, which the
// next pictures' turns take in without waiting while the server keeps up.
// Where the server cannot share memory with the show (no MIT-SHM, a remote
// display): the picture sent into a pixmap and copied from there at once,
// since a window would show the cuts between the requests a large image
// takes. The presenter talks to the server on a connection of its own, so
// that no other event loop swallows its completion events, and draws into a
// window that any client made.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

class TShmPresenter {
 public:
  TShmPresenter() = default;
  ~TShmPresenter() { Close(); }
  TShmPresenter(const TShmPresenter&) = delete;
  TShmPresenter& operator=(const TShmPresenter&) = delete;

  // Connects to DisplayName (null: $DISPLAY) and makes two shared images of
  // Width by Height for Window, or the plain image and its pixmap where
  // memory cannot be shared (PlainBecause). False, holding nothing, with Why
  // set, where this cannot work: no such display or window, a window whose
  // visual is not 24-bit true colour laid out as 0x00RRGGBB words (a 32-bit
  // visual would take the unused byte for a transparent alpha). The caller
  // then presents otherwise.
  bool Open(const char* DisplayName, unsigned long Window, int Width, int Height,
            std::string& Why);
  void Close();
  bool IsOpen() const { return dpy_ != nullptr; }
  // Why the pictures go through a pixmap, not shared memory; empty while
  // they share it.
  const std::string& PlainBecause() const { return plainBecause_; }

  // The picture to draw next, Width by Height 0x00RRGGBB words, Pitch()
  // words a row: the image the server is not reading. When it still is
  // (the server is two pictures behind) this waits for its completion.
  // Null once the connection has failed.
  std::uint32_t* Back();
  int Pitch() const { return width_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Has the server show the picture drawn into Back() at (X, Y) of the
  // window; the request is sent at once and nothing waits for it. The next
  // Back() is the other image. False when the request could not be sent.
  bool Present(int X, int Y);

  // Has the server show the picture presented last once more (an exposed
  // window), without waiting either; false when there is none.
  bool Repeat(int X, int Y);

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
    int Pending = 0;        // puts whose completion is not yet in
  };
  bool MakeImage(TImage& Image, Visual* VisualOf, int Depth, std::string& Why);
  bool MakePlain(Visual* VisualOf, int Depth, std::string& Why);
  bool Put(TImage& Image, int X, int Y);
  void FreeImage(TImage& Image);
  void Take(const XEvent& Event);
  void WaitFor(TImage& Image);

  Display* dpy_ = nullptr;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  int completionType_ = 0;
  int width_ = 0, height_ = 0;
  TImage images_[2];
  // Without shared memory: the picture in the show's memory, sent whole
  // into a pixmap at each put and copied from there.
  std::string plainBecause_;
  XImage* plain_ = nullptr;
  std::vector<std::uint32_t> plainPixels_;
  Pixmap pixmap_ = 0;
  int next_ = 0;  // the image Back() gives
  bool presented_ = false;  // the other one holds a picture
  std::int64_t completed_ = 0;
};
