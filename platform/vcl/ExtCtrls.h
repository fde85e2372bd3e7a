// The image control and the window-message timer.
#pragma once
#include <cstdint>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

class TForm;

enum TAlign { alNone, alClient };

// Shows its picture at its own size at its top-left corner. Its canvas is a
// bitmap of the control's size, made on the first request.
class TImage : public TComponent {
 public:
  explicit TImage(TComponent* AOwner);  // the owner form is also its parent

  TAlign Align = alNone;
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;  // replaced by the parent's client size under alClient

  TPicture* Picture() { return &picture_; }
  TCanvas* Canvas();
  // Repaints the control now, before it returns.
  void Refresh();

  int ClientWidth() const;
  int ClientHeight() const;

 private:
  TForm* parent_;
  TPicture picture_;
};

// Ticks through the message loop, at most one every Interval milliseconds;
// the loop dispatches OnTimer one tick at a time.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  std::uint32_t Interval = 1000;  // milliseconds
  bool Enabled = true;
  TNotifyEvent OnTimer;

  // True while the timer ticks: enabled, with a handler and an interval.
  bool Armed() const { return Enabled && Interval > 0 && OnTimer != nullptr; }
};
