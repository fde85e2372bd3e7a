#include "platform/vcl/ShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Xlib's error handler is the process's and takes no context: the requests
// whose failure Open must hear of are made with this one in its place.
bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  gRefused = true;
  return 0;
}

class TErrorTrap {
 public:
  explicit TErrorTrap(Display* Dpy) : dpy_(Dpy) {
    XSync(dpy_, False);
    gRefused = false;
    previous_ = XSetErrorHandler(NoteRefusal);
  }
  // Whether the server refused any request made since; all are answered.
  bool Refused() {
    XSync(dpy_, False);
    return gRefused;
  }
  ~TErrorTrap() {
    XSync(dpy_, False);
    XSetErrorHandler(previous_);
  }

 private:
  Display* dpy_;
  XErrorHandler previous_ = nullptr;
};

constexpr int kOurByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}  // namespace

bool TShmPresenter::Open(const char* DisplayName, unsigned long Window, int Width, int Height,
                         std::string& Why) {
  Close();
  if (Width <= 0 || Height <= 0) return Why = "no picture to present", false;
  dpy_ = XOpenDisplay(DisplayName);
  if (dpy_ == nullptr) return Why = "cannot open the display", false;
  window_ = Window;
  width_ = Width;
  height_ = Height;
  auto refuse = [&](const char* Reason) {
    Why = Reason;
    Close();
    return false;
  };
  XWindowAttributes a{};
  {
    TErrorTrap trap(dpy_);
    if (!XGetWindowAttributes(dpy_, window_, &a) || trap.Refused())
      return refuse("no such window");
  }
  const Visual* v = a.visual;
  // SDL makes its windows DirectColor where it can, with a colour map that
  // leaves each channel as it is.
  if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor) || a.depth != 24 ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
    return refuse("the window's visual is not 24-bit true colour");
  plainBecause_.clear();
  if (!XShmQueryExtension(dpy_))
    plainBecause_ = "the display has no MIT-SHM";
  else if (ImageByteOrder(dpy_) != kOurByteOrder)
    plainBecause_ = "the display keeps its pixels in the other byte order";
  for (TImage& image : images_)
    if (plainBecause_.empty() && !MakeImage(image, a.visual, a.depth, plainBecause_)) break;
  if (!plainBecause_.empty()) {
    for (TImage& image : images_) FreeImage(image);
    if (!MakePlain(a.visual, a.depth, Why)) return Close(), false;
  }
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(dpy_, window_, GCGraphicsExposures, &values);
  completionType_ = plain_ == nullptr ? XShmGetEventBase(dpy_) + ShmCompletion : -1;
  next_ = 0;
  presented_ = false;
  completed_ = 0;
  return true;
}

bool TShmPresenter::MakeImage(TImage& Image, Visual* VisualOf, int Depth, std::string& Why) {
  Image.Image = XShmCreateImage(dpy_, VisualOf, static_cast<unsigned>(Depth), ZPixmap, nullptr,
                                &Image.Segment, static_cast<unsigned>(width_),
                                static_cast<unsigned>(height_));
  if (Image.Image == nullptr) return Why = "cannot make a shared image", false;
  if (Image.Image->bits_per_pixel != 32 || Image.Image->bytes_per_line != 4 * width_)
    return Why = "the display's images are not 32-bit words a pixel", false;
  const std::size_t bytes = static_cast<std::size_t>(Image.Image->bytes_per_line) * height_;
  Image.Segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (Image.Segment.shmid < 0)
    return Why = "shared memory: " + std::string(std::strerror(errno)), false;
  void* at = shmat(Image.Segment.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    Why = "shared memory: " + std::string(std::strerror(errno));
    shmctl(Image.Segment.shmid, IPC_RMID, nullptr);
    Image.Segment.shmid = -1;
    return false;
  }
  Image.Segment.shmaddr = Image.Image->data = static_cast<char*>(at);
  Image.Segment.readOnly = False;
  bool attached = false;
  {
    TErrorTrap trap(dpy_);
    attached = XShmAttach(dpy_, &Image.Segment) && !trap.Refused();
  }
  // Marked for removal now, it goes once both sides let go, however this
  // process ends.
  shmctl(Image.Segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(Image.Segment.shmaddr);
    Image.Segment.shmaddr = nullptr;
    return Why = "the display cannot reach this machine's shared memory", false;
  }
  Image.Attached = true;
  return true;
}

// Xlib takes the picture in at the put and cuts it into requests of its
// size limit: a window would show the cuts between them, the pixmap takes
// them and the window the whole.
bool TShmPresenter::MakePlain(Visual* VisualOf, int Depth, std::string& Why) {
  plainPixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  plain_ = XCreateImage(dpy_, VisualOf, static_cast<unsigned>(Depth), ZPixmap, 0,
                        reinterpret_cast<char*>(plainPixels_.data()), static_cast<unsigned>(width_),
                        static_cast<unsigned>(height_), 32, 4 * width_);
  if (plain_ == nullptr || plain_->bits_per_pixel != 32)
    return Why = "the display's images are not 32-bit words a pixel", false;
  plain_->byte_order = kOurByteOrder;  // Xlib turns the words into the server's order
  pixmap_ = XCreatePixmap(dpy_, window_, static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), static_cast<unsigned>(Depth));
  return true;
}

void TShmPresenter::FreeImage(TImage& Image) {
  if (Image.Attached) XShmDetach(dpy_, &Image.Segment);
  if (Image.Image != nullptr) XDestroyImage(Image.Image);  // leaves the segment alone
  if (Image.Segment.shmaddr != nullptr) shmdt(Image.Segment.shmaddr);
  Image = TImage{};
}

void TShmPresenter::Close() {
  if (dpy_ == nullptr) return;
  // Every put answered before the memory goes.
  XSync(dpy_, False);
  for (TImage& image : images_) FreeImage(image);
  if (plain_ != nullptr) {
    plain_->data = nullptr;  // the vector's
    XDestroyImage(plain_);
    plain_ = nullptr;
  }
  plainPixels_ = {};
  if (pixmap_ != 0) XFreePixmap(dpy_, pixmap_);
  pixmap_ = 0;
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  gc_ = nullptr;
  XCloseDisplay(dpy_);
  dpy_ = nullptr;
}

void TShmPresenter::Take(const XEvent& Event) {
  if (Event.type != completionType_) return;
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(Event);
  for (TImage& image : images_)
    if (image.Pending > 0 && image.Segment.shmseg == done.shmseg) {
      --image.Pending;
      ++completed_;
    }
}

std::int64_t TShmPresenter::Completed() {
  if (dpy_ == nullptr) return completed_;
  // One read that does not block, and what it brought.
  while (XEventsQueued(dpy_, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(dpy_, &event);
    Take(event);
  }
  return completed_;
}

// Once the server has answered a round trip, the completion of every put
// before it is in the queue; a put that is still not complete was refused
// (the window went away) and will never be.
void TShmPresenter::WaitFor(TImage& Image) {
  if (Image.Pending == 0) return;
  Completed();
  if (Image.Pending == 0) return;
  XSync(dpy_, False);
  Completed();
  Image.Pending = 0;
}

std::uint32_t* TShmPresenter::Back() {
  if (dpy_ == nullptr) return nullptr;
  if (plain_ != nullptr) return plainPixels_.data();
  TImage& image = images_[next_];
  WaitFor(image);
  return reinterpret_cast<std::uint32_t*>(image.Image->data);
}

bool TShmPresenter::Put(TImage& Image, int X, int Y) {
  if (!XShmPutImage(dpy_, window_, gc_, Image.Image, 0, 0, X, Y, static_cast<unsigned>(width_),
                    static_cast<unsigned>(height_), True))
    return false;
  ++Image.Pending;
  XFlush(dpy_);
  return true;
}

bool TShmPresenter::Present(int X, int Y) {
  if (dpy_ == nullptr) return false;
  if (plain_ != nullptr) {
    const unsigned w = static_cast<unsigned>(width_), h = static_cast<unsigned>(height_);
    XPutImage(dpy_, pixmap_, gc_, plain_, 0, 0, 0, 0, w, h);
    XCopyArea(dpy_, pixmap_, window_, gc_, 0, 0, w, h, X, Y);
    XFlush(dpy_);
  } else {
    if (!Put(images_[next_], X, Y)) return false;
    next_ ^= 1;
  }
  presented_ = true;
  return true;
}

// The server only reads the image: one it still reads may be put again.
bool TShmPresenter::Repeat(int X, int Y) {
  if (dpy_ == nullptr || !presented_) return false;
  if (plain_ == nullptr) return Put(images_[next_ ^ 1], X, Y);
  XCopyArea(dpy_, pixmap_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
            static_cast<unsigned>(height_), X, Y);
  XFlush(dpy_);
  return true;
}

void TShmPresenter::Finish() {
  if (dpy_ == nullptr) return;
  for (TImage& image : images_) WaitFor(image);
}

int TShmPresenter::Descriptor() const { return dpy_ != nullptr ? ConnectionNumber(dpy_) : -1; }
