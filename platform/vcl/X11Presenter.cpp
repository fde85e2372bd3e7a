#include "platform/vcl/X11Presenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {
// Where a mask's bits start, and how many there are.
void MaskBits(unsigned long Mask, int& Shift, int& Bits) {
  Shift = 0;
  Bits = 0;
  if (Mask == 0) return;
  while (((Mask >> Shift) & 1) == 0) ++Shift;
  while (((Mask >> (Shift + Bits)) & 1) != 0) ++Bits;
}

void FillChannel(unsigned long (&Table)[256], unsigned long Mask) {
  int shift = 0, bits = 0;
  MaskBits(Mask, shift, bits);
  const unsigned long top = bits > 0 ? (1ul << bits) - 1 : 0;
  for (unsigned c = 0; c < 256; ++c) Table[c] = ((c * top + 127) / 255) << shift;
}

int BitsPerPixel(Display* Dpy, int Depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(Dpy, &count);
  int bpp = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == Depth) bpp = formats[i].bits_per_pixel;
  if (formats != nullptr) XFree(formats);
  return bpp;
}

// The server refuses to share memory with a client elsewhere on the
// network: the refusal is an error that must not end the process.
bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  gRefused = true;
  return 0;
}
}  // namespace

bool TX11Presenter::Attach(Display* Dpy, Drawable Target, Visual* V, int Depth) {
  Release();
  if (V == nullptr || (V->c_class != TrueColor && V->c_class != DirectColor)) return false;
  dpy_ = Dpy;
  target_ = Target;
  visual_ = V;
  depth_ = Depth;
  bitsPerPixel_ = BitsPerPixel(Dpy, Depth);
  FillChannel(red_, V->red_mask);
  FillChannel(green_, V->green_mask);
  FillChannel(blue_, V->blue_mask);
  // A 32-bit visual's other bits are its alpha: a compositor would show
  // pixels with none of them set as holes.
  const unsigned long rgb = V->red_mask | V->green_mask | V->blue_mask;
  opaque_ = Depth == 32 ? ~rgb & 0xFFFFFFFFul : 0;
  native_ = bitsPerPixel_ == 32 && Depth == 24 && V->red_mask == 0xFF0000 &&
            V->green_mask == 0xFF00 && V->blue_mask == 0xFF;
  shareable_ = XShmQueryExtension(Dpy) == True;
  gc_ = XCreateGC(Dpy, Target, 0, nullptr);
  XSetForeground(Dpy, gc_, PixelOf(0));
  XSetGraphicsExposures(Dpy, gc_, False);
  return true;
}

void TX11Presenter::Release() {
  DropImage();
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  gc_ = nullptr;
}

void TX11Presenter::DropImage() {
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  if (shared_) {
    XShmDetach(dpy_, &segment_);
    XSync(dpy_, False);  // the server has let go before the memory goes
    shmdt(segment_.shmaddr);
    segment_ = {};
    shared_ = false;
  }
  if (back_ != 0) XFreePixmap(dpy_, back_);
  back_ = 0;
  canvas_ = {};
  plain_ = {};
}

unsigned long TX11Presenter::PixelOf(std::uint32_t Rgb) const {
  return red_[(Rgb >> 16) & 0xFF] | green_[(Rgb >> 8) & 0xFF] | blue_[Rgb & 0xFF] | opaque_;
}

// An image in a segment of memory the server maps too. The segment is marked
// for removal as soon as both sides have it, so that it goes with the
// process whatever ends it.
bool TX11Presenter::MakeShared() {
  image_ = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                           &segment_, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_));
  if (image_ == nullptr) return false;
  const std::size_t size = static_cast<std::size_t>(image_->bytes_per_line) * height_;
  segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment_.shmid < 0) return false;
  segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    segment_ = {};
    return false;
  }
  segment_.readOnly = False;
  image_->data = segment_.shmaddr;
  gRefused = false;
  const XErrorHandler before = XSetErrorHandler(NoteRefusal);
  const bool attached = XShmAttach(dpy_, &segment_) != 0;
  XSync(dpy_, False);
  XSetErrorHandler(before);
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached || gRefused) {
    shmdt(segment_.shmaddr);
    segment_ = {};
    shareable_ = false;  // nor will it later
    return false;
  }
  shared_ = true;
  return true;
}

// An image in the show's memory, sent whole into a pixmap of its size.
bool TX11Presenter::MakePlain() {
  image_ = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (image_ == nullptr) return false;
  back_ = XCreatePixmap(dpy_, target_, static_cast<unsigned>(width_),
                        static_cast<unsigned>(height_), static_cast<unsigned>(depth_));
  return true;
}

std::uint32_t* TX11Presenter::Canvas(int Width, int Height) {
  if (gc_ == nullptr || Width <= 0 || Height <= 0) return nullptr;
  if (image_ == nullptr || Width != width_ || Height != height_) {
    DropImage();
    width_ = Width;
    height_ = Height;
    if (!(shareable_ && MakeShared())) {
      DropImage();
      if (!MakePlain()) {
        DropImage();
        return nullptr;
      }
      // 32 bits a pixel in the machine's byte order, which Xlib turns into
      // the server's.
      if (bitsPerPixel_ == 32) image_->byte_order = LSBFirst;
    }
    if (!(native_ && shared_)) canvas_.assign(static_cast<std::size_t>(Width) * Height, 0);
    if (!shared_) {
      if (!native_) plain_.assign(static_cast<std::size_t>(image_->bytes_per_line) * Height, 0);
      image_->data = native_ ? reinterpret_cast<char*>(canvas_.data())
                             : reinterpret_cast<char*>(plain_.data());
    }
  }
  return canvas_.empty() ? reinterpret_cast<std::uint32_t*>(image_->data) : canvas_.data();
}

// The canvas in the visual's layout, into the image's memory.
void TX11Presenter::Convert(std::uint8_t* Image) {
  // Word by word where a pixel is a little-endian word; Xlib's own way,
  // a pixel at a time, elsewhere.
  if (bitsPerPixel_ == 32 && image_->byte_order == LSBFirst) {
    auto* out = reinterpret_cast<std::uint32_t*>(Image);
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* in = canvas_.data() + static_cast<std::size_t>(y) * width_;
      std::uint32_t* row = out + static_cast<std::size_t>(y) * (image_->bytes_per_line / 4);
      for (int x = 0; x < width_; ++x) row[x] = static_cast<std::uint32_t>(PixelOf(in[x]));
    }
    return;
  }
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      XPutPixel(image_, x, y, PixelOf(canvas_[static_cast<std::size_t>(y) * width_ + x]));
}

void TX11Presenter::Put(int Left, int Top) {
  if (image_ == nullptr) return;
  const unsigned w = static_cast<unsigned>(width_), h = static_cast<unsigned>(height_);
  if (!native_) Convert(reinterpret_cast<std::uint8_t*>(image_->data));
  if (shared_) {
    XShmPutImage(dpy_, target_, gc_, image_, 0, 0, Left, Top, w, h, False);
    // The server reads the memory while it carries the request out: the
    // next picture is drawn there only once it has.
    XSync(dpy_, False);
    return;
  }
  // Xlib cuts a large image into several requests; a window would show the
  // cuts between them. The pixmap takes them, the window the whole at once.
  XPutImage(dpy_, back_, gc_, image_, 0, 0, 0, 0, w, h);
  XCopyArea(dpy_, back_, target_, gc_, 0, 0, w, h, Left, Top);
  XFlush(dpy_);
}

void TX11Presenter::Black(int Left, int Top, int Width, int Height) {
  if (gc_ == nullptr || Width <= 0 || Height <= 0) return;
  XFillRectangle(dpy_, target_, gc_, Left, Top, static_cast<unsigned>(Width),
                 static_cast<unsigned>(Height));
}
