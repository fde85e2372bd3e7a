#include "platform/vcl/LiveHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/os/EndSignals.h"
#include "platform/os/ExactSleep.h"
#include "platform/os/Notice.h"
#include "platform/vcl/HostPaint.h"
#include "platform/vcl/HostWindow.h"
#include "platform/vcl/LiveSchedule.h"
#include "platform/vcl/PixelLoan.h"
#include "platform/vcl/TickLog.h"

namespace {
// SDL here only turns the stop signals into quit events: no video, no window.
constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_TIMER;
// A wait for news is cut into pieces of this at most, so that a stop
// signal that reached another thread is heard within one.
constexpr int kLongestWaitMs = 100;

using TClock = std::chrono::steady_clock;

class THostBackend final : public TBackend {
 public:
  THostBackend(std::unique_ptr<THostWindow> Host, TExitNotes Notes, TReportNote ReportNote)
      : start_(TClock::now()),
        host_(std::move(Host)),
        width_(host_->Width()),
        height_(host_->Height()),
        notes_(std::move(Notes)),
        reportNote_(std::move(ReportNote)) {}
  ~THostBackend() override;

  // The lent window stands for the form's: made, shown, hidden and
  // destroyed only in what is drawn, never in the window itself.
  void CreateWindow(const TWindowDesc& Desc) override;
  void ShowWindow() override {}
  void HideWindow() override { log_.Mark("window hidden", Now()); }
  void DestroyWindow() override;
  void PaintWindow(TBitmap* Picture, TColor Background) override;
  std::int64_t Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - start_).count();
  }
  TWaitEnd WaitUntil(std::int64_t Due, bool Events) override;
  bool PollEvent(TWindowEvent& Event, bool Fetch) override;
  // No box: a window of the show's own would stand over the screen saver's.
  void ShowErrorReport(const std::string& Title, const std::string& Text) override {
    const std::string text = reportNote_ ? reportNote_(Text) : Text;
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
  }
  TTickLog* TickLog() override { return &log_; }

 private:
  void Place();
  void Draw();
  void PutAgain();
  void PaintSurround();
  void Take(const THostNews& News);

  const TClock::time_point start_;
  std::unique_ptr<THostWindow> host_;
  int width_, height_;  // the lent window's, pixels
  int formWidth_ = 0, formHeight_ = 0;
  bool attached_ = false;  // between CreateWindow and DestroyWindow
  THostPlacement place_;
  std::uint32_t* area_ = nullptr;  // the picture's area as the window shows it: the canvas
  TPixelLoan loan_;
  TBitmap* picture_ = nullptr;       // the last painted, while the form lives
  TColor background_ = clBtnFace;
  bool surroundDue_ = true;
  bool gone_ = false, toldGone_ = false;
  bool queueEmpty_ = false;  // since the last fetch
  TExitNotes notes_;
  TReportNote reportNote_;
  TTickLog log_;
};

THostBackend::~THostBackend() {
  loan_.Revoke();  // while the canvas is still there
  if (notes_ && log_.On())
    for (const std::string& line : notes_()) log_.Note(line);
  host_.reset();
  HoldEndSignals(true);
  SDL_QuitSubSystem(kSubsystems);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  TakeHangUp(false);
}

void THostBackend::CreateWindow(const TWindowDesc& Desc) {
  if (Desc.Width <= 0 || Desc.Height <= 0)
    throw Exception("Cannot create a window of that size");
  attached_ = true;
  background_ = Desc.Color;
  if (Desc.Width != formWidth_ || Desc.Height != formHeight_) {
    formWidth_ = Desc.Width;
    formHeight_ = Desc.Height;
    Place();
    log_.Note(std::string("lent window drawn ") + host_->Path());
  }
  surroundDue_ = true;
}

void THostBackend::DestroyWindow() {
  loan_.Revoke();  // the form's picture goes with it
  picture_ = nullptr;
  attached_ = false;
  log_.Mark("window destroyed", Now());
}

// The area for the window's size now; what it held is drawn again at the
// next paint.
void THostBackend::Place() {
  loan_.Revoke();
  place_ = PlaceInHost(width_, height_, formWidth_, formHeight_);
  area_ = place_.Width > 0 ? host_->Canvas(place_.Width, place_.Height) : nullptr;
  if (area_ != nullptr)
    std::fill_n(area_, static_cast<std::size_t>(place_.Width) * place_.Height, clBlack);
  surroundDue_ = true;
}

void THostBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (!attached_ || gone_) return;
  picture_ = Picture;
  background_ = Background;
  Draw();
}

// A magnified picture of the form's size moves into the area and is drawn
// there from then on; a shrunk one, or another picture, is composed.
void THostBackend::Draw() {
  if (area_ == nullptr) return;
  if (place_.Shrink > 1) {
    loan_.Revoke();
    ComposeShrunk(area_, place_.Width, place_, picture_, background_);
  } else {
    PaintScaled(loan_, area_, place_.Width, place_.Height, place_.Width, picture_,
                background_, formWidth_, formHeight_, TPlacement{place_.At.Scale, 0, 0},
                clBlack);
  }
  PutAgain();
}

void THostBackend::PutAgain() {
  if (area_ == nullptr) return;
  if (surroundDue_) PaintSurround();
  host_->Put(place_.Left, place_.Top);
}

void THostBackend::PaintSurround() {
  surroundDue_ = false;
  const THostPlacement& p = place_;
  const int below = p.Top + p.Height, right = p.Left + p.Width;
  if (p.Top > 0) host_->Black(0, 0, width_, p.Top);
  if (below < height_) host_->Black(0, below, width_, height_ - below);
  if (p.Left > 0) host_->Black(0, p.Top, p.Left, p.Height);
  if (right < width_) host_->Black(right, p.Top, width_ - right, p.Height);
}

void THostBackend::Take(const THostNews& News) {
  if (News.Gone) gone_ = true;
  if (gone_ || !attached_) {
    if (News.Resized) width_ = News.Width, height_ = News.Height;
    return;
  }
  if (News.Resized && (News.Width != width_ || News.Height != height_)) {
    width_ = News.Width;
    height_ = News.Height;
    Place();
    Draw();
  } else if (News.Exposed) {
    surroundDue_ = true;
    PutAgain();
  }
}

// The last 12 ms before the moment are slept exactly; before that the wait
// is for news, in pieces (LiveSchedule.h).
TWaitEnd THostBackend::WaitUntil(std::int64_t Due, bool Events) {
  if (Due == kNever && !Events) return TWaitEnd::Never;
  for (;;) {
    const TWaitPlan plan = PlanWait(Now(), Due);
    if (plan.SleepToDue || (!Events && plan.EventWaitMs > 0)) {
      SleepUntil(start_ + std::chrono::nanoseconds(Due));
      return TWaitEnd::Due;
    }
    if (plan.EventWaitMs <= 0) return TWaitEnd::Due;
    if (host_->Wait(std::min(plan.EventWaitMs, kLongestWaitMs))) return TWaitEnd::Event;
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return TWaitEnd::Event;
  }
}

// The window's end is said once, and is a request to end the program; so is
// SDL's quit event (a stop signal). The rest is dealt with here.
bool THostBackend::PollEvent(TWindowEvent& Event, bool Fetch) {
  if (Fetch) {
    Take(host_->Fetch());
    SDL_PumpEvents();
    queueEmpty_ = false;
  }
  if (gone_ && !toldGone_) {
    toldGone_ = true;
    SayNotice("the window " + host_->Name() + " was destroyed");
    Event = TWindowEvent::Quit;
    return true;
  }
  SDL_Event event;
  if (queueEmpty_ || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
    queueEmpty_ = true;
    return false;
  }
  Event = event.type == SDL_QUIT ? TWindowEvent::Quit : TWindowEvent::Other;
  return true;
}
}  // namespace

std::unique_ptr<TBackend> OpenHostBackend(std::string& Error, const TLiveDisplay& Display,
                                          TExitNotes ExitNotes, TReportNote ReportNote) {
  std::unique_ptr<THostWindow> host =
      OpenHostWindow(Display.WindowId, Display.Root, Display.WindowName, Error);
  if (!host) return nullptr;
  // Held until SDL's handlers are in place, as for the show's own window.
  HoldEndSignals(true);
  SDL_SetMainReady();
  const bool ready = SDL_InitSubSystem(kSubsystems) == 0;
  if (ready) TakeHangUp(true);
  HoldEndSignals(false);
  if (!ready) {
    Error = std::string("cannot take the stop signals (") + SDL_GetError() + ")";
    return nullptr;
  }
  return std::make_unique<THostBackend>(std::move(host), std::move(ExitNotes),
                                        std::move(ReportNote));
}
