// The window layer on the user's display through SDL: one window whose
// picture is kept and shown again whenever it is exposed, the real clock
// with waits that sleep exactly to the moment, the display's events, and
// message boxes for the error report.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/os/EndSignals.h"
#include "platform/os/ExactSleep.h"
#include "platform/os/Notice.h"
#include "platform/os/ProgramName.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/LiveDriver.h"
#include "platform/vcl/LiveHost.h"
#include "platform/vcl/LiveMonitors.h"
#include "platform/vcl/LivePresent.h"
#include "platform/vcl/LiveReport.h"
#include "platform/vcl/LiveSaverInput.h"
#include "platform/vcl/LiveSchedule.h"
#include "platform/vcl/LiveX11.h"
#include "platform/vcl/System.h"
#include "platform/vcl/TickLog.h"

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

using TClock = std::chrono::steady_clock;

class TLiveBackend final : public TBackend {
 public:
  TLiveBackend(TLiveDisplay Display, TExitNotes Notes, TReportNote ReportNote)
      : start_(TClock::now()),
        display_(std::move(Display)),
        notes_(std::move(Notes)),
        reportNote_(std::move(ReportNote)) {
    // Where no console shows them, the one-line notices come up in the
    // error report.
    SetNoticeSink([this](const std::string& Text) { ShowErrorReport(ProgramName(), Text); });
  }
  ~TLiveBackend() override;

  void CreateWindow(const TWindowDesc& Desc) override;
  void ShowWindow() override;
  void HideWindow() override;
  void DestroyWindow() override;
  void PaintWindow(TBitmap* Picture, TColor Background) override;
  std::int64_t Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - start_).count();
  }
  TWaitEnd WaitUntil(std::int64_t Due, bool Events) override;
  bool PollEvent(TWindowEvent& Event, bool Fetch) override;
  void ShowErrorReport(const std::string& Title,
                       const std::string& Text) override;
  TTickLog* TickLog() override { return &log_; }

 private:
  void CreateMagnifiedWindow(const TWindowDesc& Desc);
  void Present(const TPresentAsk& Ask);
  void SetIcon();
  void Repaint(bool SizeChanged);
  TWindowEvent Translate(const SDL_Event& Event);
  void ForgetADestroyedWindow();
  void WriteExitNotes();

  const TClock::time_point start_;
  const TLiveDisplay display_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<TPresenter> presenter_;  // goes before the window does
  bool presented_ = false;  // a paint has shown something
  bool failing_ = false;    // the last paint showed nothing; said once
  // Close requests taken from the queue: each brings SDL's quit event along,
  // which is theirs and no signal's.
  int quitsOfCloses_ = 0;
  bool queueEmpty_ = false;  // since the last fetch of the display's events
  bool toldDestroyed_ = false;  // the window's end, taken as a close request
  TSaverInput saverInput_;  // what ends it, with EndOnInput
  TExitNotes notes_;
  TReportNote reportNote_;
  TTickLog log_;
};

TLiveBackend::~TLiveBackend() {
  SetNoticeSink(nullptr);
  DestroyWindow();
  WriteExitNotes();
  // The process is on its way out: a late request must not cut it short once
  // SDL has given the signals back.
  HoldEndSignals(true);
  // The music may still hold the audio subsystem; SDL as a whole goes only
  // once nothing else uses it.
  SDL_QuitSubSystem(kSubsystems);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  TakeHangUp(false);
}

void TLiveBackend::CreateWindow(const TWindowDesc& Desc) {
  if (window_ != nullptr) throw Exception("The window exists already");
  if (Desc.Width <= 0 || Desc.Height <= 0)
    throw Exception("Cannot create a window of that size");
  if (display_.Mode != TDisplayMode::Window) return CreateMagnifiedWindow(Desc);
  // A compositor that places windows itself (Wayland's) takes this place
  // as no more than a wish, or not at all.
  int left = Desc.Left, top = Desc.Top;
  if (Desc.ScreenCenter) {
    TMonitor monitor;
    std::string error;
    if (!ChooseMonitor(display_.Monitor, monitor, error)) throw Exception(error);
    left = CentredOn(monitor.Bounds.x, monitor.Bounds.w, Desc.Width);
    top = CentredOn(monitor.Bounds.y, monitor.Bounds.h, Desc.Height);
  }
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (Desc.Borderless) flags |= SDL_WINDOW_BORDERLESS;
  window_ = SDL_CreateWindow(Desc.Caption.c_str(), left, top, Desc.Width,
                             Desc.Height, flags);
  if (window_ == nullptr)
    throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
  Present({TLayout::Unscaled, Desc.Width, Desc.Height, 1});
  SetServerBackground(window_, Desc.Color);
  SetIcon();
  WatchForTheWindowsEnd(window_);
}

// Fixed scale in a window of its own, or the largest that fits the whole
// monitor; a window another program lends has a backend of its own
// (LiveHost.h).
void TLiveBackend::CreateMagnifiedWindow(const TWindowDesc& Desc) {
  TPresentAsk ask{display_.Fit ? TLayout::Fit : TLayout::Whole, Desc.Width, Desc.Height, 0};
  bool askFullscreen = false;
  TMonitor monitor;
  std::string error;
  if (!ChooseMonitor(display_.Monitor, monitor, error)) throw Exception(error);
  const SDL_Rect& m = monitor.Bounds;
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  int w = m.w, h = m.h;
  if (display_.Mode == TDisplayMode::Fullscreen) {
    // SDL goes full screen on its own displays only; a monitor it cannot
    // tell apart gets a window that covers it, for the window manager to
    // make full screen there.
    if (monitor.SdlDisplay >= 0)
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    else
      askFullscreen = true;
  } else {
    ask.Scale = display_.Scale;
    const int fits = std::max(1, std::min(m.w / Desc.Width, m.h / Desc.Height));
    if (ask.Scale > fits) {
      SayNotice("--scale " + std::to_string(ask.Scale) + " does not fit " +
                std::to_string(m.w) + "x" + std::to_string(m.h) + "; showing at " +
                std::to_string(fits));
      ask.Scale = fits;
    }
    w = Desc.Width * ask.Scale;
    h = Desc.Height * ask.Scale;
  }
  window_ = SDL_CreateWindow(Desc.Caption.c_str(), CentredOn(m.x, m.w, w),
                             CentredOn(m.y, m.h, h), w, h, flags);
  if (window_ == nullptr)
    throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
  Present(ask);
  SetServerBackground(window_, clBlack);
  SetIcon();
  if (askFullscreen) AskFullscreen(window_);
  if (display_.Mode == TDisplayMode::Fullscreen) SDL_ShowCursor(SDL_DISABLE);
  WatchForTheWindowsEnd(window_);
}

// The renderer may have to make the window anew; what is set on it comes
// after.
void TLiveBackend::Present(const TPresentAsk& Ask) {
  presenter_ = ChoosePresenter(window_, Ask);
  if (const char* way = presenter_->Way()) log_.Note(way);
}

void TLiveBackend::SetIcon() {
  if (display_.Icon.empty() ||
      display_.Icon.size() != static_cast<std::size_t>(display_.IconSize) * display_.IconSize)
    return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(display_.Icon.data()), display_.IconSize, display_.IconSize,
      32, display_.IconSize * static_cast<int>(sizeof(std::uint32_t)),
      SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void TLiveBackend::ShowWindow() {
  if (window_ != nullptr) SDL_ShowWindow(window_);
}

void TLiveBackend::HideWindow() {
  if (window_ == nullptr) return;
  ForgetADestroyedWindow();
  SDL_HideWindow(window_);
  log_.Mark("window hidden", Now());
}

void TLiveBackend::DestroyWindow() {
  if (window_ == nullptr) return;
  ForgetADestroyedWindow();
  presenter_.reset();  // the picture comes home from the window's memory first
  SDL_DestroyWindow(window_);
  EndTheWindowWatch();
  window_ = nullptr;
  log_.Mark("window destroyed", Now());
  WriteExitNotes();
}

// Before it hides a window it takes for shown, SDL asks the server whether
// it is mapped; of a window that no longer exists it gets no answer and
// reads one it never received. The server told of the unmapping before the
// window went: once SDL has taken that news in, it takes the window for
// hidden and asks nothing.
void TLiveBackend::ForgetADestroyedWindow() {
  if (TheWindowWasDestroyed()) SDL_PumpEvents();
}

void TLiveBackend::WriteExitNotes() {
  if (!notes_) return;
  if (log_.On())
    for (const std::string& line : notes_()) log_.Note(line);
  notes_ = nullptr;
}

// What was shown stays shown: a paint that fails after one that did not
// (a surface lost on the way, a renderer's device reset) is said once and
// the show goes on, but a window that has never shown anything shows
// nothing at all, and the show ends.
void TLiveBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (window_ == nullptr || TheWindowWasDestroyed()) return;
  std::string why;
  if (presenter_->Paint(Picture, Background, why)) {
    presented_ = true;
    failing_ = false;
    return;
  }
  if (why.empty()) why = "the display gave no reason";
  if (!failing_ || !presented_)
    SayNotice("cannot draw into the window: " + why);
  failing_ = true;
  if (!presented_) Halt(1);
}

void TLiveBackend::Repaint(bool SizeChanged) {
  if (presenter_ == nullptr || TheWindowWasDestroyed()) return;
  presenter_->Repaint(SizeChanged);
}

// What SDL's events mean to the application; an exposure is dealt with
// here.
TWindowEvent TLiveBackend::Translate(const SDL_Event& Event) {
  if (display_.EndOnInput && saverInput_.Ends(Event)) {
    // A close request brings SDL's quit event along, which is its own.
    if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE)
      ++quitsOfCloses_;
    return TWindowEvent::Quit;
  }
  switch (Event.type) {
    case SDL_QUIT:  // also SIGINT, SIGTERM and SIGHUP
      if (quitsOfCloses_ == 0) return TWindowEvent::Quit;
      --quitsOfCloses_;
      return TWindowEvent::Other;
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          ++quitsOfCloses_;
          return TWindowEvent::Close;
        case SDL_WINDOWEVENT_EXPOSED:
          Repaint(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Repaint(true);
          break;
        default:
          break;
      }
      return TWindowEvent::Other;
    case SDL_KEYDOWN:
      // Alt+F4 asks to close the window even where no window manager
      // takes it; no other key does anything.
      if (Event.key.keysym.sym == SDLK_F4 && (Event.key.keysym.mod & KMOD_ALT))
        return TWindowEvent::Close;
      // The magnified modes own the screen, or most of it: Esc and q are the
      // way out.
      if ((display_.Mode == TDisplayMode::Scaled || display_.Mode == TDisplayMode::Fullscreen) &&
          (Event.key.keysym.sym == SDLK_ESCAPE || Event.key.keysym.sym == SDLK_q))
        return TWindowEvent::Close;
      return TWindowEvent::Other;
    default:
      return TWindowEvent::Other;
  }
}

// The last 12 ms before the moment are slept exactly; before that the wait
// is for events (LiveSchedule.h).
TWaitEnd TLiveBackend::WaitUntil(std::int64_t Due, bool Events) {
  if (Due == kNever && !Events) return TWaitEnd::Never;
  for (;;) {
    const TWaitPlan plan = PlanWait(Now(), Due);
    if (plan.SleepToDue || (!Events && plan.EventWaitMs > 0)) {
      SleepUntil(start_ + std::chrono::nanoseconds(Due));
      return TWaitEnd::Due;
    }
    if (plan.EventWaitMs <= 0) return TWaitEnd::Due;
    // Waits without taking the event: the loop takes it.
    if (SDL_WaitEventTimeout(nullptr, plan.EventWaitMs) == 1) return TWaitEnd::Event;
  }
}

// A fetch reads the display's events into SDL's queue; without one only the
// queue is read, and until the next fetch nothing can come into a queue
// found empty. A window destroyed by another client is taken as a close
// request, once; the first paint after its end tells.
bool TLiveBackend::PollEvent(TWindowEvent& Event, bool Fetch) {
  if (Fetch) {
    if (TheWindowWasDestroyed() && !toldDestroyed_) {
      toldDestroyed_ = true;
      Event = TWindowEvent::Close;
      return true;
    }
    SDL_PumpEvents();
    queueEmpty_ = false;
  }
  SDL_Event event;
  if (queueEmpty_ || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
    queueEmpty_ = true;
    return false;
  }
  Event = Translate(event);
  return true;
}

// The report is said on standard error as well, where a box may not be seen
// (or not be shown at all).
void TLiveBackend::ShowErrorReport(const std::string& Title,
                                   const std::string& Text) {
  const std::string text = reportNote_ ? reportNote_(Text) : Text;
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
  log_.Flush();  // the box is drawn by a child process
  ShowReportBox(window_, Title, text);
}

bool OpenDisplay(std::string& Error) {
  std::string name;
  if (!ChooseDisplay(Error, name)) return false;
  // The window's class, which desktops match the program's entry and icon by.
  SDL_SetHint(SDL_HINT_APP_NAME, "orb");
  // An ordinary application window: the screen saver may still come on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The program's own main, not SDL's, starts it (SDL_MAIN_HANDLED).
  SDL_SetMainReady();
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    Error = "cannot open the display";
    if (!name.empty()) Error.append(" \"").append(name).append("\"");
    Error.append(" (").append(SDL_GetError()).append(")");
    return false;
  }
  // Where the display keeps one, the window surface is the display's own
  // shared-memory image, pixel for pixel, not a texture through OpenGL,
  // which on a machine without a graphics card costs half a core in a
  // software renderer. Elsewhere (Wayland) that texture is the only
  // surface there is, and the hint would leave the window none.
  if (DisplayKeepsWindowPixels()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetNumVideoDisplays() < 1) {
    Error = std::string("the display has no screen (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(kSubsystems);
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error, const TLiveDisplay& Display,
                                          TExitNotes ExitNotes, TReportNote ReportNote) {
  if (Display.Mode == TDisplayMode::Foreign)
    return OpenHostBackend(Error, Display, std::move(ExitNotes), std::move(ReportNote));
  // Held from the first moment until SDL's handlers are in place, then let
  // in, even where the parent had blocked them: a request that came in
  // meanwhile is then taken as a quit event, in order.
  HoldEndSignals(true);
  const bool ready = OpenDisplay(Error);
  if (ready) TakeHangUp(true);
  HoldEndSignals(false);
  if (!ready) return nullptr;
  EndWhenTheDisplayGoes();
  return std::make_unique<TLiveBackend>(Display, std::move(ExitNotes), std::move(ReportNote));
}
