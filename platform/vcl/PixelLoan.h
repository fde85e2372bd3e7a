// The way a backend shows a bitmap without copying it: the bitmap's pixels
// move into the window's own memory for a while, and the canvas draws there.
#pragma once
#include <cstdint>

#include "platform/vcl/Graphics.h"
#include "platform/win32/IndexedPicture.h"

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
  // Indexed (IndexedPicture.h). The picture held there is turned
  // into pixels before they are read, before the loan ends, and before any
  // other draw.
  void Lend(TBitmap& Bitmap, std::uint32_t* Memory, TIndexedPicture& Indexed);
  // Moves the pixels of a bitmap lent here unscaled with Indexed on into
  // Memory, of the same layout, without copying them: they are copied from
  // where they were only before anything but a whole 8-bit draw touches
  // them, and that memory must stay as it is until then. A window shown
  // from two images in turn has the canvas draw into the one not shown. A
  // bitmap not lent so is lent as Lend does.
  void Follow(TBitmap& Bitmap, std::uint32_t* Memory, TIndexedPicture& Indexed);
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
