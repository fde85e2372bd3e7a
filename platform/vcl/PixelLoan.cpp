/*
 * Moves a bitmap's pixels into a lender's memory and back, keeping borrower_ here and loan_ in the
 * bitmap pointing at each other. The public Lend overloads end in the private one; Follow falls
 * back on it when the bitmap cannot simply move on.
 */
#include "platform/vcl/PixelLoan.h"

void TPixelLoan::Lend(TBitmap& Bitmap, std::uint32_t* Memory) {
  Lend(Bitmap, Memory, Bitmap.Width(), 1);
}

void TPixelLoan::Lend(TBitmap& Bitmap, std::uint32_t* Memory, int Pitch, int Scale) {
  Lend(Bitmap, Memory, Pitch, Scale, nullptr);
}

void TPixelLoan::Lend(TBitmap& Bitmap, std::uint32_t* Memory, TIndexedPicture& Indexed) {
  Lend(Bitmap, Memory, Bitmap.Width(), 1, &Indexed);
}

void TPixelLoan::Follow(TBitmap& Bitmap, std::uint32_t* Memory, TIndexedPicture& Indexed) {
  if (borrower_ != &Bitmap || !Bitmap.FollowTo(Memory, Indexed)) Lend(Bitmap, Memory, Indexed);
}

void TPixelLoan::Lend(TBitmap& Bitmap, std::uint32_t* Memory, int Pitch, int Scale,
                      TIndexedPicture* Indexed) {
  Revoke();
  // Another loan may still hold this bitmap: its Revoke brings the pixels home and clears that
  // loan's borrower_, so at most one loan names the bitmap.
  if (Bitmap.loan_ != nullptr) Bitmap.loan_->Revoke();
  Bitmap.MoveTo(Memory, Pitch, Scale, Indexed);
  Bitmap.loan_ = this;
  borrower_ = &Bitmap;
}

bool TPixelLoan::Holds(const TBitmap& Bitmap, const std::uint32_t* Memory, int Pitch,
                       int Scale) const {
  const TDeviceContext& dc = Bitmap.Place();
  return Holds(Bitmap) && dc.Pixels == Memory && dc.Pitch == Pitch && dc.Scale == Scale;
}

void TPixelLoan::Revoke() {
  if (borrower_ == nullptr) return;
  borrower_->MoveTo(borrower_->pixels_.data(), borrower_->width_, 1);
  borrower_->loan_ = nullptr;
  borrower_ = nullptr;
}
