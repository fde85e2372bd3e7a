// A backend that keeps its window in memory: no display is needed, the
// clock is virtual, so that ticks run back to back, no event ever comes, and
// every paint reaches a sink.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Backend.h"
#include "platform/vcl/WindowPaint.h"
#include "platform/win32/IndexedPicture.h"

class THeadlessBackend : public TBackend {
 public:
  // Called at every paint with the whole window picture, 0x00RRGGBB words,
  // Width * Height, rows top-down, valid only during the call; Tick is the
  // number of ticks dispatched so far (0 before the first).
  std::function<void(const std::uint32_t* Pixels, int Width, int Height,
                     std::int64_t Tick)>
      OnPaint;
  // A recording's way to the frames, when IndexedPlace is set before the
  // window is made: a picture drawn in 8 bits over the whole window (see
  // IndexedPicture.h) has its indices copied where IndexedPlace says
  // and reaches OnIndexedPaint, indices and colours, in place of OnPaint; it
  // is turned into 32-bit pixels only if Window() is read. Every other paint
  // reaches OnPaint as before. The indices stay valid during the call.
  std::function<std::uint8_t*()> IndexedPlace;
  // Whether OnIndexedPaint reads each picture there and then, on this
  // thread (see TIndexedPicture::ReadHere); by default another thread does.
  bool IndexedReadHere = false;
  std::function<void(const TIndexedPicture& Picture, int Width, int Height,
                     std::int64_t Tick)>
      OnIndexedPaint;
  // Called after each tick that returns to the loop.
  std::function<void(std::int64_t Tick)> OnTickEnd;
  // Error reports go here; by default to standard error.
  std::function<void(const std::string& Title, const std::string& Text)>
      OnErrorReport;
  // The loop ends by itself after this many ticks; negative: never.
  std::int64_t TickLimit = -1;
  // Shows the form magnified, as the live window's scaled modes do, when
  // either is set before the window is made: in a window ViewWidth by
  // ViewHeight (0: the form's size times ViewScale), at ViewScale (0: the
  // largest whole scale that fits), centred, black around it. Both 0: the
  // window is the form's own.
  int ViewScale = 0;
  int ViewWidth = 0, ViewHeight = 0;

  void CreateWindow(const TWindowDesc& Desc) override;
  void ShowWindow() override { shown_ = true; }
  void HideWindow() override { shown_ = false; }
  void DestroyWindow() override;
  void PaintWindow(TBitmap* Picture, TColor Background) override;
  std::int64_t Now() override { return now_; }
  // The clock moves on to the moment at once; with no events and no moment
  // the wait would never end.
  TWaitEnd WaitUntil(std::int64_t Due, bool Events) override;
  bool PollEvent(TWindowEvent&, bool) override { return false; }
  void ShowErrorReport(const std::string& Title,
                       const std::string& Text) override;
  bool TickStarting(std::int64_t Number) override;
  void TickEnded(std::int64_t Number) override;

  const TWindowDesc& Desc() const { return desc_; }
  bool Shown() const { return shown_; }
  std::int64_t Ticks() const { return ticks_; }
  const std::vector<std::uint32_t>& Window() const;
  int WindowWidth() const { return width_; }
  int WindowHeight() const { return height_; }

 private:
  bool Magnified() const { return ViewScale > 0 || ViewWidth > 0; }

  TWindowDesc desc_;
  int width_ = 0, height_ = 0;  // the window's, pixels
  TPlacement place_;
  bool shown_ = false;
  std::int64_t now_ = 0;  // nanoseconds
  std::int64_t ticks_ = 0;
  // Mutable: a picture held in 8 bits is turned into the window's pixels
  // when they are first read.
  mutable std::vector<std::uint32_t> window_;
  mutable TIndexedPicture indexed_;
  TPixelLoan loan_;  // after both: revoked while the memory is still there
};
