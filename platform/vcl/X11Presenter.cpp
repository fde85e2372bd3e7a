#include "platform/vcl/X11Presenter.h"

#include <X11/Xutil.h>

#include <cstdlib>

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
}  // namespace

TX11Presenter::~TX11Presenter() { Release(); }

void TX11Presenter::Release() {
  if (image_ != nullptr) {
    image_->data = nullptr;  // the caller's or converted_, never Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
  }
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  gc_ = nullptr;
}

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
  gc_ = XCreateGC(Dpy, Target, 0, nullptr);
  XSetForeground(Dpy, gc_, PixelOf(0));
  return true;
}

unsigned long TX11Presenter::PixelOf(std::uint32_t Rgb) const {
  return red_[(Rgb >> 16) & 0xFF] | green_[(Rgb >> 8) & 0xFF] | blue_[Rgb & 0xFF] | opaque_;
}

void TX11Presenter::Put(const std::uint32_t* Pixels, int Width, int Height, int Left, int Top) {
  if (gc_ == nullptr || Width <= 0 || Height <= 0) return;
  if (image_ == nullptr || image_->width != Width || image_->height != Height) {
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    // 32 bits a pixel, rows Width apart: the words' own layout, in the
    // machine's byte order, which Xlib turns into the server's.
    const bool words = bitsPerPixel_ == 32;
    image_ = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
    if (image_ == nullptr) return;
    if (words) image_->byte_order = LSBFirst;
    converted_.assign(words ? static_cast<std::size_t>(Width) * Height
                            : (static_cast<std::size_t>(image_->bytes_per_line) * Height + 3) / 4,
                      0);
  }
  const std::size_t count = static_cast<std::size_t>(Width) * Height;
  if (native_) {
    image_->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(Pixels));
  } else {
    image_->data = reinterpret_cast<char*>(converted_.data());
    if (bitsPerPixel_ == 32) {
      for (std::size_t i = 0; i < count; ++i)
        converted_[i] = static_cast<std::uint32_t>(PixelOf(Pixels[i]));
    } else {
      for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
          XPutPixel(image_, x, y, PixelOf(Pixels[static_cast<std::size_t>(y) * Width + x]));
    }
  }
  XPutImage(dpy_, target_, gc_, image_, 0, 0, Left, Top, static_cast<unsigned>(Width),
            static_cast<unsigned>(Height));
  XFlush(dpy_);
}

void TX11Presenter::Black(int Left, int Top, int Width, int Height) {
  if (gc_ == nullptr || Width <= 0 || Height <= 0) return;
  XFillRectangle(dpy_, target_, gc_, Left, Top, static_cast<unsigned>(Width),
                 static_cast<unsigned>(Height));
}
