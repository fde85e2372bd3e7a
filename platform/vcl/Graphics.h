// Colours, bitmaps, canvases and pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win32/Win32.h"

// A colour as 0x00RRGGBB.
using TColor = std::uint32_t;
// The face colour of buttons and forms on the desktop this stands in for.
constexpr TColor clBtnFace = 0x00F0F0F0;
constexpr TColor clBlack = 0x00000000;

// A drawing surface; its Handle is the device context that drawing calls
// take.
class TCanvas {
 public:
  HDC Handle() { return &dc_; }

 private:
  friend class TBitmap;
  TDeviceContext dc_;
};

class TBitmap;

// Memory outside a bitmap that the bitmap's pixels may live in for a while:
// a window's own surface, so that what is drawn on the canvas is in the
// window already and showing it copies nothing. The lender revokes the loan
// before that memory goes, and the pixels move back into the bitmap; a
// bitmap destroyed first simply leaves the loan.
class TPixelLoan {
 public:
  TPixelLoan() = default;
  TPixelLoan(const TPixelLoan&) = delete;
  TPixelLoan& operator=(const TPixelLoan&) = delete;
  ~TPixelLoan() { Revoke(); }

  // Memory holds Bitmap's Width * Height words, rows Width apart. The pixels
  // are copied there and the canvas draws there from now on. An earlier loan
  // of this one or of the bitmap's is revoked first.
  void Lend(TBitmap& Bitmap, std::uint32_t* Memory);
  // The same in a magnified surface: each pixel a Scale by Scale block, rows
  // of the surface Pitch words apart, Memory at the bitmap's top-left. The
  // canvas then draws at that scale, and the pixels come home one a block.
  void Lend(TBitmap& Bitmap, std::uint32_t* Memory, int Pitch, int Scale);
  // Unscaled, into a surface that keeps whole 8-bit draws as they come, in
  // Indexed (see TDeviceContext::Indexed). The picture held there is turned
  // into pixels before they are read, before the loan ends, and before any
  // other draw.
  void Lend(TBitmap& Bitmap, std::uint32_t* Memory, TIndexedPicture& Indexed);
  void Revoke();
  // Whether Bitmap's pixels live in this loan's memory now; whether any do.
  bool Holds(const TBitmap& Bitmap) const { return borrower_ == &Bitmap; }
  // Whether they live there at that place and scale.
  bool Holds(const TBitmap& Bitmap, const std::uint32_t* Memory, int Pitch, int Scale) const;
  bool Lent() const { return borrower_ != nullptr; }

 private:
  friend class TBitmap;
  void Lend(TBitmap& Bitmap, std::uint32_t* Memory, int Pitch, int Scale,
            TIndexedPicture* Indexed);
  TBitmap* borrower_ = nullptr;
};

// A 32-bit bitmap, one 0x00RRGGBB word per pixel, rows top-down.
class TBitmap : public TObject {
 public:
  TBitmap(int AWidth, int AHeight);  // all black
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() override;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the pixels are now: the bitmap's own memory, or a loan's, laid
  // out as the canvas's device context says (rows Width apart, unscaled,
  // unless on a magnified loan).
  std::uint32_t* Pixels() {
    ResolveIndexed(canvas_.dc_);
    return canvas_.dc_.Pixels;
  }
  const std::uint32_t* Pixels() const { return const_cast<TBitmap*>(this)->Pixels(); }
  TCanvas* Canvas() { return &canvas_; }

 private:
  friend class TPixelLoan;
  // Copies the pixels there, then draws there.
  void MoveTo(std::uint32_t* Memory, int Pitch, int Scale, TIndexedPicture* Indexed = nullptr);
  const TDeviceContext& Place() const { return canvas_.dc_; }

  int width_, height_;
  std::vector<std::uint32_t> pixels_;  // own memory, in use while not on loan
  TCanvas canvas_;
  TPixelLoan* loan_ = nullptr;
};

// Holds one graphic, or none.
class TPicture : public TObject {
 public:
  TBitmap* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TBitmap> g) { graphic_ = std::move(g); }

  // Loads an image file, its kind chosen by its extension (".bmp": a
  // bitmap), and replaces the graphic. On failure raises EFOpenError or
  // EInvalidGraphic and keeps the graphic it had.
  void LoadFromFile(const std::string& FileName);

 private:
  std::unique_ptr<TBitmap> graphic_;
};

// Reads a Windows bitmap file into a 32-bit bitmap; raises EFOpenError or
// EInvalidGraphic with a text that names the file and the reason.
std::unique_ptr<TBitmap> LoadBitmapFile(const std::string& FileName);
