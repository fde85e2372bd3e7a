/*
 * Shows pictures in an X window from two shared memory segments that the server reads directly.
 * Open checks that the window takes plain 32-bit words, then makes both images. A frame goes
 * Back(), drawing, Present(): Back() waits until the image at next_ is no longer Busy, Present()
 * sends it and turns next_ to the other. Completion events read by Completed() clear Busy, matched
 * to an image by its segment.
 */
#include "platform/vcl/ShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <cstring>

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
    // Errors of earlier requests arrive during this round trip and still go to the old handler, so
    // gRefused speaks only for what comes after.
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
  if (!XShmQueryExtension(dpy_)) return refuse("the display has no MIT-SHM");
  XWindowAttributes a{};
  {
    TErrorTrap trap(dpy_);
    if (!XGetWindowAttributes(dpy_, window_, &a) || trap.Refused())
      return refuse("no such window");
  }
  const Visual* v = a.visual;
  if (v == nullptr || v->c_class != TrueColor || (a.depth != 24 && a.depth != 32) ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
    return refuse("the window's visual is not 24-bit true colour");
  // The pixels are written straight into shared memory, with no Xlib call on the way to swap
  // bytes: on a little-endian machine 0x00RRGGBB lies there as BB GG RR 00, and the server must
  // read it so.
  if (ImageByteOrder(dpy_) != kOurByteOrder)
    return refuse("the display keeps its pixels in the other byte order");
  // When the second image fails, the first is already made; Close frees both, since FreeImage
  // tests each part before letting it go.
  for (TImage& image : images_)
    if (!MakeImage(image, a.visual, a.depth, Why)) return Close(), false;
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(dpy_, window_, GCGraphicsExposures, &values);
  completionType_ = XShmGetEventBase(dpy_) + ShmCompletion;
  next_ = 0;
  completed_ = 0;
  return true;
}

bool TShmPresenter::MakeImage(TImage& Image, Visual* VisualOf, int Depth, std::string& Why) {
  Image.Image = XShmCreateImage(dpy_, VisualOf, static_cast<unsigned>(Depth), ZPixmap, nullptr,
                                &Image.Segment, static_cast<unsigned>(width_),
                                static_cast<unsigned>(height_));
  if (Image.Image == nullptr) return Why = "cannot make a shared image", false;
  // Back() hands out rows Pitch() words apart, which is width_, so a row may carry no padding: 640
  // pixels must take exactly 2560 bytes.
  if (Image.Image->bits_per_pixel != 32 || Image.Image->bytes_per_line != 4 * width_)
    return Why = "the display's images are not 32-bit words a pixel", false;
  const std::size_t bytes = static_cast<std::size_t>(Image.Image->bytes_per_line) * height_;
  Image.Segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (Image.Segment.shmid < 0)
    return Why = "shared memory: " + std::string(std::strerror(errno)), false;
  void* at = shmat(Image.Segment.shmid, nullptr, 0);
  // shmat reports failure as -1, not null. The segment would outlast the process, so it is removed
  // here, where nothing has attached it.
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
    // XShmAttach returning true means only that the request was made; a refusal comes back as an X
    // error, which Refused() waits for. That also settles the server's attach before the removal
    // below.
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
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  gc_ = nullptr;
  XCloseDisplay(dpy_);
  dpy_ = nullptr;
}

void TShmPresenter::Take(const XEvent& Event) {
  if (Event.type != completionType_) return;
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(Event);
  for (TImage& image : images_)
    if (image.Busy && image.Segment.shmseg == done.shmseg) {
      image.Busy = false;
      ++completed_;
    }
}

std::int64_t TShmPresenter::Completed() {
  // The count outlives Close, until an Open that succeeds sets it to 0.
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
  if (!Image.Busy) return;
  Completed();
  if (!Image.Busy) return;
  XSync(dpy_, False);
  Completed();
  // Cleared even when no completion came, so that Back() can go on; such a put is not added to
  // completed_, which may thus stay below the number presented.
  Image.Busy = false;
}

std::uint32_t* TShmPresenter::Back() {
  if (dpy_ == nullptr) return nullptr;
  TImage& image = images_[next_];
  WaitFor(image);
  return reinterpret_cast<std::uint32_t*>(image.Image->data);
}

bool TShmPresenter::Present(int X, int Y) {
  if (dpy_ == nullptr) return false;
  TImage& image = images_[next_];
  if (!XShmPutImage(dpy_, window_, gc_, image.Image, 0, 0, X, Y, static_cast<unsigned>(width_),
                    static_cast<unsigned>(height_), True))
    return false;
  image.Busy = true;
  XFlush(dpy_);
  // 0 becomes 1 and 1 becomes 0. A put that could not be sent returned above, so next_ still names
  // the same image and Back() gives it again.
  next_ ^= 1;
  return true;
}

void TShmPresenter::Finish() {
  if (dpy_ == nullptr) return;
  for (TImage& image : images_) WaitFor(image);
}

int TShmPresenter::Descriptor() const { return dpy_ != nullptr ? ConnectionNumber(dpy_) : -1; }
