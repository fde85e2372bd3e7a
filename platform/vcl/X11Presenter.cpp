#include "platform/vcl/X11Presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace {
// Xlib's error handler is the process's and takes no context: the requests
// whose failure must be heard of are made with this one in its place.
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

// The visual's value of each 8-bit channel under Mask.
void FillChannel(unsigned long (&Table)[256], unsigned long Mask) {
  int shift = 0, bits = 0;
  if (Mask != 0) {
    while (((Mask >> shift) & 1) == 0) ++shift;
    while (((Mask >> (shift + bits)) & 1) != 0) ++bits;
  }
  const unsigned long top = bits > 0 ? (1ul << bits) - 1 : 0;
  for (unsigned c = 0; c < 256; ++c) Table[c] = ((c * top + 127) / 255) << shift;
}
}  // namespace

bool TX11Presenter::Open(Display* Dpy, unsigned long Window, TImages Images, std::string& Why) {
  Close();
  if (Dpy == nullptr) return Why = "cannot open the display", false;
  XWindowAttributes a{};
  {
    TErrorTrap trap(Dpy);
    if (!XGetWindowAttributes(Dpy, Window, &a) || trap.Refused())
      return Why = "no such window", false;
  }
  Visual* v = a.visual;
  // SDL makes its windows DirectColor where it can, with a colour map that
  // leaves each channel as it is.
  if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor))
    return Why = "the window's visual is not true colour", false;
  dpy_ = Dpy;
  window_ = Window;
  mode_ = Images;
  visual_ = v;
  depth_ = a.depth;
  FillChannel(red_, v->red_mask);
  FillChannel(green_, v->green_mask);
  FillChannel(blue_, v->blue_mask);
  // A 32-bit visual's other bits are its alpha: a compositor would show
  // pixels with none of them set as holes.
  const unsigned long rgb = v->red_mask | v->green_mask | v->blue_mask;
  opaque_ = a.depth == 32 ? ~rgb & 0xFFFFFFFFul : 0;
  layout_ = a.depth == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
            v->blue_mask == 0xFF;
  shareable_ = XShmQueryExtension(dpy_) == True;
  plainBecause_ = shareable_ ? "" : "the display has no MIT-SHM";
  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = PixelOf(0);
  gc_ = XCreateGC(dpy_, window_, GCGraphicsExposures | GCForeground, &values);
  completionType_ = shareable_ ? XShmGetEventBase(dpy_) + ShmCompletion : -1;
  completed_ = 0;
  return true;
}

void TX11Presenter::Close() {
  if (dpy_ == nullptr) return;
  DropImages();
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  gc_ = nullptr;
  XFlush(dpy_);
  dpy_ = nullptr;
  width_ = height_ = pitch_ = 0;
}

bool TX11Presenter::Size(int Width, int Height, std::string& Why) {
  if (dpy_ == nullptr) return Why = "no display", false;
  if (Width <= 0 || Height <= 0) return Why = "no picture to present", false;
  if (Width == width_ && Height == height_) return true;
  DropImages();
  width_ = Width;
  height_ = Height;
  if (shareable_) {
    const int count = mode_ == TImages::InTurn ? 2 : 1;
    for (int i = 0; i < count && shareable_; ++i)
      if (!MakeImage(images_[i], plainBecause_)) shareable_ = false;  // nor will it later
    if (!shareable_) {
      for (TImage& image : images_) FreeImage(image);
      completionType_ = -1;
    }
  }
  if (!shareable_ && !MakePlain(Why)) {
    DropImages();
    return false;
  }
  const XImage* image = shareable_ ? images_[0].Image : plain_;
  native_ = layout_ && image->bits_per_pixel == 32 && image->byte_order == kOurByteOrder;
  if (native_) {
    pitch_ = image->bytes_per_line / 4;
  } else {
    pitch_ = width_;
    canvas_.assign(static_cast<std::size_t>(width_) * height_, 0);
  }
  return true;
}

bool TX11Presenter::MakeImage(TImage& Image, std::string& Why) {
  Image.Image = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                &Image.Segment, static_cast<unsigned>(width_),
                                static_cast<unsigned>(height_));
  if (Image.Image == nullptr) return Why = "cannot make a shared image", false;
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
bool TX11Presenter::MakePlain(std::string& Why) {
  plain_ = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (plain_ == nullptr) return Why = "cannot make an image of that size", false;
  // Words in the machine's byte order, which Xlib turns into the server's.
  if (plain_->bits_per_pixel == 32) plain_->byte_order = kOurByteOrder;
  plainBytes_.assign(static_cast<std::size_t>(plain_->bytes_per_line) * height_, 0);
  plain_->data = reinterpret_cast<char*>(plainBytes_.data());
  pixmap_ = XCreatePixmap(dpy_, window_, static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), static_cast<unsigned>(depth_));
  return true;
}

void TX11Presenter::FreeImage(TImage& Image) {
  if (Image.Attached) XShmDetach(dpy_, &Image.Segment);
  if (Image.Image != nullptr) XDestroyImage(Image.Image);  // leaves the segment alone
  if (Image.Segment.shmaddr != nullptr) shmdt(Image.Segment.shmaddr);
  Image = TImage{};
}

void TX11Presenter::DropImages() {
  // Every put answered before the memory goes.
  XSync(dpy_, False);
  for (TImage& image : images_) FreeImage(image);
  if (plain_ != nullptr) {
    plain_->data = nullptr;  // the vector's
    XDestroyImage(plain_);
    plain_ = nullptr;
  }
  plainBytes_ = {};
  canvas_ = {};
  if (pixmap_ != 0) XFreePixmap(dpy_, pixmap_);
  pixmap_ = 0;
  width_ = height_ = pitch_ = 0;
  next_ = 0;
  presented_ = false;
}

unsigned long TX11Presenter::PixelOf(std::uint32_t Rgb) const {
  return red_[(Rgb >> 16) & 0xFF] | green_[(Rgb >> 8) & 0xFF] | blue_[Rgb & 0xFF] | opaque_;
}

// The words drawn, in the visual's layout, into Image's memory: word by
// word where a pixel is a word in the show's byte order, Xlib's own way, a
// pixel at a time, elsewhere.
void TX11Presenter::Convert(XImage* Image) {
  if (Image->bits_per_pixel == 32 && Image->byte_order == kOurByteOrder) {
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* in = canvas_.data() + static_cast<std::size_t>(y) * width_;
      auto* row = reinterpret_cast<std::uint32_t*>(Image->data +
                                                   static_cast<std::size_t>(y) *
                                                       Image->bytes_per_line);
      for (int x = 0; x < width_; ++x) row[x] = static_cast<std::uint32_t>(PixelOf(in[x]));
    }
    return;
  }
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      XPutPixel(Image, x, y, PixelOf(canvas_[static_cast<std::size_t>(y) * width_ + x]));
}

void TX11Presenter::Take(const XEvent& Event) {
  if (Event.type != completionType_) return;
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(Event);
  for (TImage& image : images_)
    if (image.Pending > 0 && image.Segment.shmseg == done.shmseg) {
      --image.Pending;
      ++completed_;
    }
}

std::int64_t TX11Presenter::Completed() {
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
void TX11Presenter::WaitFor(TImage& Image) {
  if (Image.Pending == 0) return;
  Completed();
  if (Image.Pending == 0) return;
  XSync(dpy_, False);
  Completed();
  Image.Pending = 0;
}

std::uint32_t* TX11Presenter::Back() {
  if (dpy_ == nullptr || width_ == 0) return nullptr;
  if (!native_) return canvas_.data();
  if (!shareable_) return reinterpret_cast<std::uint32_t*>(plainBytes_.data());
  TImage& image = images_[next_];
  WaitFor(image);
  return reinterpret_cast<std::uint32_t*>(image.Image->data);
}

// In turn, the server says when it is done with the image; kept, the next
// picture is drawn there only once it has read it.
bool TX11Presenter::Put(TImage& Image, int X, int Y) {
  const bool inTurn = mode_ == TImages::InTurn;
  if (!XShmPutImage(dpy_, window_, gc_, Image.Image, 0, 0, X, Y, static_cast<unsigned>(width_),
                    static_cast<unsigned>(height_), inTurn ? True : False))
    return false;
  if (inTurn) {
    ++Image.Pending;
    XFlush(dpy_);
  } else {
    XSync(dpy_, False);
  }
  return true;
}

bool TX11Presenter::Present(int X, int Y) {
  if (dpy_ == nullptr || width_ == 0) return false;
  if (!shareable_) {
    if (!native_) Convert(plain_);
    const unsigned w = static_cast<unsigned>(width_), h = static_cast<unsigned>(height_);
    XPutImage(dpy_, pixmap_, gc_, plain_, 0, 0, 0, 0, w, h);
    XCopyArea(dpy_, pixmap_, window_, gc_, 0, 0, w, h, X, Y);
    if (mode_ == TImages::Kept)
      XSync(dpy_, False);
    else
      XFlush(dpy_);
  } else {
    TImage& image = images_[next_];
    if (!native_) {
      WaitFor(image);
      Convert(image.Image);
    }
    if (!Put(image, X, Y)) return false;
    if (mode_ == TImages::InTurn) next_ ^= 1;
  }
  presented_ = true;
  return true;
}

// The server only reads the image: one it still reads may be put again.
bool TX11Presenter::Repeat(int X, int Y) {
  if (dpy_ == nullptr || !presented_) return false;
  if (shareable_) return Put(images_[mode_ == TImages::InTurn ? next_ ^ 1 : 0], X, Y);
  XCopyArea(dpy_, pixmap_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
            static_cast<unsigned>(height_), X, Y);
  XFlush(dpy_);
  return true;
}

void TX11Presenter::Black(int X, int Y, int Width, int Height) {
  if (gc_ == nullptr || Width <= 0 || Height <= 0) return;
  XFillRectangle(dpy_, window_, gc_, X, Y, static_cast<unsigned>(Width),
                 static_cast<unsigned>(Height));
}

void TX11Presenter::Finish() {
  if (dpy_ == nullptr) return;
  // A pixmap's copies send no completion: the round trip is the only word
  // that the server has done them.
  if (!shareable_) XSync(dpy_, False);
  for (TImage& image : images_) WaitFor(image);
}
