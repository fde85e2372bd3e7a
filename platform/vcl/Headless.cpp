/*
 * Plays the part of a window with a block of memory, a virtual clock and callbacks. CreateWindow
 * sizes the memory, PaintWindow lends it to a picture of matching size or composes into it, and
 * then a callback receives the result. Waiting only moves the clock, and TickStarting ends the run
 * at TickLimit.
 */
#include "platform/vcl/Headless.h"

#include <cstdio>

void THeadlessBackend::CreateWindow(const TWindowDesc& Desc) {
  if (Desc.Width <= 0 || Desc.Height <= 0)
    throw Exception("Cannot create a window of that size");
  // The assign below may move or overwrite the memory a lent picture lies in, so the loan ends
  // first.
  loan_.Revoke();
  desc_ = Desc;
  ticks_ = 0;  // of this window's run
  width_ = Desc.Width;
  height_ = Desc.Height;
  if (Magnified()) {
    // With ViewScale 2 and no view size, a 320 by 200 form gets a window of 640 by 400.
    width_ = ViewWidth > 0 ? ViewWidth : Desc.Width * ViewScale;
    height_ = ViewHeight > 0 ? ViewHeight : Desc.Height * ViewScale;
    place_ = PlaceForm(width_, height_, Desc.Width, Desc.Height, ViewScale);
  }
  window_.assign(static_cast<std::size_t>(width_) * height_, Desc.Color);
  indexed_.Place = IndexedPlace;
  indexed_.ReadHere = IndexedReadHere;
}

const std::vector<std::uint32_t>& THeadlessBackend::Window() const {
  if (indexed_.Indices != nullptr) {
    // A temporary context over the window's memory lets the 8-bit picture be resolved here,
    // although the method is const.
    TDeviceContext dc{window_.data(), desc_.Width, desc_.Height, desc_.Width, 1, &indexed_};
    ResolveIndexed(dc);
  }
  return window_;
}

void THeadlessBackend::DestroyWindow() {
  // The loan must end while the memory still exists. The empty window_ then makes later paints
  // return at once.
  loan_.Revoke();
  window_.clear();
}

void THeadlessBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (window_.empty()) return;
  if (Magnified()) {
    PaintScaled(loan_, window_.data(), width_, height_, width_, Picture, Background,
                desc_.Width, desc_.Height, place_, clBlack);
    if (OnPaint) OnPaint(window_.data(), width_, height_, ticks_);
    return;
  }
  // A picture the window's size moves into the window's memory and is drawn
  // there from then on, so no paint copies it.
  if (Picture != nullptr && Picture->Width() == desc_.Width &&
      Picture->Height() == desc_.Height) {
    // A picture already on loan is drawn in place, so this paint has nothing to move.
    if (!loan_.Holds(*Picture)) {
      if (indexed_.Place)
        loan_.Lend(*Picture, window_.data(), indexed_);
      else
        loan_.Lend(*Picture, window_.data());
    }
  } else {
    // Composing overwrites the window, so a picture lent earlier must leave it first.
    loan_.Revoke();
    ComposeWindow(window_.data(), desc_.Width, desc_.Height, desc_.Width, Picture,
                  Background);
  }
  if (indexed_.Indices != nullptr && OnIndexedPaint) {
    OnIndexedPaint(indexed_, desc_.Width, desc_.Height, ticks_);
    return;
  }
  // Window() resolves a picture still held in 8 bits, which happens when no OnIndexedPaint is set.
  if (OnPaint) OnPaint(Window().data(), desc_.Width, desc_.Height, ticks_);
}

TWaitEnd THeadlessBackend::WaitUntil(std::int64_t Due, bool) {
  if (Due == kNever) return TWaitEnd::Never;
  // The clock never runs backwards: a moment already past leaves it unchanged and is due at once.
  if (Due > now_) now_ = Due;
  return TWaitEnd::Due;
}

bool THeadlessBackend::TickStarting(std::int64_t Number) {
  // With a limit of 3, tick 3 runs and tick 4 is refused, leaving ticks_ at 3.
  if (TickLimit >= 0 && Number > TickLimit) return false;
  ticks_ = Number;
  return true;
}

void THeadlessBackend::TickEnded(std::int64_t Number) {
  if (OnTickEnd) OnTickEnd(Number);
}

void THeadlessBackend::ShowErrorReport(const std::string& Title,
                                       const std::string& Text) {
  if (OnErrorReport) {
    OnErrorReport(Title, Text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
}
