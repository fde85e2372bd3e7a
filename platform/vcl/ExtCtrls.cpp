/*
 * Connects images and timers to the form and application that serve them: an image takes its
 * client size from its parent and paints through it, while a timer enrols with the global
 * Application for its lifetime.
 */
#include "platform/vcl/ExtCtrls.h"

#include <memory>

#include "platform/vcl/Forms.h"

// The parent is null when the owner is not a form.
TImage::TImage(TComponent* AOwner)
    : TComponent(AOwner), parent_(dynamic_cast<TForm*>(AOwner)) {}

int TImage::ClientWidth() const {
  return Align == alClient && parent_ != nullptr ? parent_->ClientWidth()
                                                 : Width;
}

int TImage::ClientHeight() const {
  return Align == alClient && parent_ != nullptr ? parent_->ClientHeight()
                                                 : Height;
}

TCanvas* TImage::Canvas() {
  // The bitmap keeps the size of this first call.
  if (picture_.Graphic() == nullptr)
    picture_.SetGraphic(std::make_unique<TBitmap>(ClientWidth(), ClientHeight()));
  return picture_.Graphic()->Canvas();
}

void TImage::Refresh() {
  if (parent_ != nullptr) parent_->PaintNow(picture_.Graphic());
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  if (Application != nullptr) Application->AddTimer(this);
}

TTimer::~TTimer() {
  if (Application != nullptr) Application->RemoveTimer(this);
}
