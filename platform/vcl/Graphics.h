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

// A loan of the bitmap's pixels into a window's memory; only backends make
// one (PixelLoan.h).
class TPixelLoan;

// A 32-bit bitmap, one 0x00RRGGBB word per pixel, rows top-down.
class TBitmap : public TObject {
 public:
  TBitmap(int AWidth, int AHeight);  // all black
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() override;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the pixels are now: the bitmap's own memory, or a window's that
  // they are lent to, laid out as the canvas's device context says (rows
  // Width apart, unscaled, unless on a magnified loan).
  std::uint32_t* Pixels();
  const std::uint32_t* Pixels() const { return const_cast<TBitmap*>(this)->Pixels(); }
  TCanvas* Canvas() { return &canvas_; }

 private:
  friend class TPixelLoan;
  // Copies the pixels there, then draws there.
  void MoveTo(std::uint32_t* Memory, int Pitch, int Scale, TIndexedPicture* Indexed = nullptr);
  // Draws in Memory from now on, the picture left where it is until it is
  // needed (TPixelLoan::Follow); false unless the pixels lie unscaled, rows
  // Width apart, with Indexed on.
  bool FollowTo(std::uint32_t* Memory, TIndexedPicture& Indexed);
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
