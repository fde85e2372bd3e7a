// The window layer on the user's display through SDL: one window whose
// picture is kept and shown again whenever it is exposed, timer ticks on a
// fixed 10 ms grid in an event loop that sleeps between them, and message
// boxes for the error report.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Live.h"
#include "platform/vcl/LiveReport.h"
#include "platform/vcl/LiveScaled.h"
#include "platform/vcl/LiveSchedule.h"
#include "platform/vcl/LiveSystem.h"
#include "platform/vcl/LiveTickLog.h"
#include "platform/vcl/LiveX11.h"
#include "platform/vcl/PollPacer.h"
#include "platform/vcl/System.h"
#include "platform/vcl/TimerGrid.h"

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
// The layout of TBitmap and TColor: 0x00RRGGBB words.
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;

using TClock = std::chrono::steady_clock;

// A window's origin on one axis when centred on the screen: the quotient
// with its fraction dropped, never left of or above the screen's edge.
int CentredOrigin(int ScreenSize, int WindowSize) {
  return std::max(0, (ScreenSize - WindowSize) / 2);
}

class TLiveBackend final : public TBackend {
 public:
  TLiveBackend(TLiveDisplay Display, TExitNotes Notes)
      : start_(TClock::now()),
        display_(std::move(Display)),
        pacer_(display_.PacedPolls, display_.PacedSeconds),
        notes_(std::move(Notes)) {}
  ~TLiveBackend() override;

  void CreateWindow(const TWindowDesc& Desc) override;
  void ShowWindow() override;
  void HideWindow() override;
  void DestroyWindow() override;
  void PaintWindow(TBitmap* Picture, TColor Background) override;
  void RunMessageLoop(TApplication& App) override;
  bool PollMessage(MSG& Msg) override;
  void ShowErrorReport(const std::string& Title,
                       const std::string& Text) override;

 private:
  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               TClock::now() - start_)
        .count();
  }
  void CreateMagnifiedWindow(const TWindowDesc& Desc);
  void SetIcon();
  void Repaint(bool SizeChanged);
  void RequestClose(TApplication& App);
  void HandleEvent(TApplication& App, const SDL_Event& Event);
  void DispatchTick(TApplication& App, TTimerGrid::TSlot& Slot, std::int64_t Now);
  bool WaitForTick(TApplication& App, std::int64_t Due);
  void ForgetADestroyedWindow();
  void WriteExitNotes();

  const TClock::time_point start_;
  const TLiveDisplay display_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<TScaledView> view_;  // in every mode but the form's own window
  TColor background_ = clBtnFace;
  std::vector<std::uint32_t> staging_;  // for surfaces of another pixel format
  TWindowSurface surface_;  // with the picture drawn in its memory, if any
  TTimerGrid timers_;
  TPollPacer pacer_;
  // Close requests seen among the polls: each brings SDL's quit event along,
  // which is theirs and no signal's.
  int quitsOfCloses_ = 0;
  bool queueEmpty_ = false;  // since the last fetch of the display's events
  TExitNotes notes_;
  TTickLog log_;
};

TLiveBackend::~TLiveBackend() {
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
  if (display_.Mode != TDisplayMode::Window) {
    CreateMagnifiedWindow(Desc);
    background_ = Desc.Color;
    return;
  }
  int left = Desc.Left, top = Desc.Top;
  if (Desc.ScreenCenter) {
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0)
      throw Exception(std::string("Cannot read the screen's size: ") +
                      SDL_GetError());
    left = screen.x + CentredOrigin(screen.w, Desc.Width);
    top = screen.y + CentredOrigin(screen.h, Desc.Height);
  }
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (Desc.Borderless) flags |= SDL_WINDOW_BORDERLESS;
  window_ = SDL_CreateWindow(Desc.Caption.c_str(), left, top, Desc.Width,
                             Desc.Height, flags);
  if (window_ == nullptr)
    throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
  background_ = Desc.Color;
  SetServerBackground(window_, Desc.Color);
  SetIcon();
  WatchForTheWindowsEnd(window_);
}

// Fixed scale in a window of its own, or the largest that fits the whole
// screen or a window made by another program.
void TLiveBackend::CreateMagnifiedWindow(const TWindowDesc& Desc) {
  SDL_Window* window = nullptr;
  int scale = 0;
  if (display_.Mode == TDisplayMode::Foreign) {
    window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(display_.WindowId));
  } else {
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0)
      throw Exception(std::string("Cannot read the screen's size: ") + SDL_GetError());
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    int w = screen.w, h = screen.h;
    if (display_.Mode == TDisplayMode::Fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
      scale = display_.Scale;
      w = Desc.Width * scale;
      h = Desc.Height * scale;
    }
    window = SDL_CreateWindow(Desc.Caption.c_str(), screen.x + CentredOrigin(screen.w, w),
                              screen.y + CentredOrigin(screen.h, h), w, h, flags);
  }
  if (window == nullptr)
    throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
  // The renderer may have to make the window anew; what is set on it comes after.
  view_ = std::make_unique<TScaledView>(window, Desc.Width, Desc.Height, scale);
  window_ = window;
  log_.Note(view_->OnGraphicsCard() ? "magnified by the renderer" : "magnified by the processor");
  if (display_.Mode != TDisplayMode::Foreign) {
    SetServerBackground(window_, clBlack);
    SetIcon();
  }
  if (display_.Mode == TDisplayMode::Fullscreen) SDL_ShowCursor(SDL_DISABLE);
  WatchForTheWindowsEnd(window_);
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
  surface_.Loan().Revoke();  // the surface goes with the window
  ForgetADestroyedWindow();
  view_.reset();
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

void TLiveBackend::PaintWindow(TBitmap* Picture, TColor Background) {
  if (window_ == nullptr || TheWindowWasDestroyed()) return;
  if (view_ != nullptr) {
    background_ = Background;
    return view_->Paint(Picture, Background);
  }
  SDL_Surface* surface = surface_.Get(window_);
  if (surface == nullptr) return;
  background_ = Background;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  const bool direct = surface->format->format == kFramePixelFormat && !SDL_MUSTLOCK(surface) &&
                      surface->pitch == surface->w * static_cast<int>(sizeof(std::uint32_t));
  // A picture that fills the window exactly moves into the window's memory:
  // the canvas then draws straight into the window, and from the second
  // paint on there is nothing left to copy.
  if (direct && Picture != nullptr && Picture->Width() == surface->w &&
      Picture->Height() == surface->h) {
    if (!surface_.Loan().Holds(*Picture) || Picture->Pixels() != pixels) {
      surface_.Loan().Lend(*Picture, pixels);
      surface_.LentAt(*surface);
    }
    SDL_UpdateWindowSurface(window_);
    return;
  }
  surface_.Loan().Revoke();
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (surface->format->format == kFramePixelFormat &&
      surface->pitch % static_cast<int>(sizeof(std::uint32_t)) == 0) {
    ComposeWindow(pixels, surface->w, surface->h,
                  surface->pitch / static_cast<int>(sizeof(std::uint32_t)), Picture, Background);
  } else {
    staging_.resize(static_cast<std::size_t>(surface->w) * surface->h);
    ComposeWindow(staging_.data(), surface->w, surface->h, surface->w, Picture,
                  Background);
    SDL_ConvertPixels(surface->w, surface->h, kFramePixelFormat, staging_.data(),
                      surface->w * static_cast<int>(sizeof(std::uint32_t)),
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

// The window surface keeps the last picture painted, so an exposed window
// is shown again from it. Only a change of size (which a window manager may
// force) makes a new, empty surface: it gets the background colour until the
// next paint.
void TLiveBackend::Repaint(bool SizeChanged) {
  if (window_ == nullptr) return;
  if (view_ != nullptr) return view_->Repaint(SizeChanged);
  if (SizeChanged) {
    SDL_Surface* surface = surface_.Get(window_);
    if (surface == nullptr) return;
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, (background_ >> 16) & 0xFF,
                            (background_ >> 8) & 0xFF, background_ & 0xFF));
  }
  SDL_UpdateWindowSurface(window_);
}

void TLiveBackend::RequestClose(TApplication& App) {
  if (App.MainForm != nullptr)
    App.MainForm->Close();
  else
    App.Terminate();
}

void TLiveBackend::HandleEvent(TApplication& App, const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_QUIT:  // also SIGINT, SIGTERM and SIGHUP
      App.Terminate();
      break;
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestClose(App);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Repaint(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Repaint(true);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // Alt+F4 asks to close the window even where no window manager
      // takes it; no other key does anything.
      if (Event.key.keysym.sym == SDLK_F4 && (Event.key.keysym.mod & KMOD_ALT) &&
          App.MainForm != nullptr)
        App.MainForm->Close();
      // The magnified modes own the screen, or most of it: Esc and q are the
      // way out.
      if ((display_.Mode == TDisplayMode::Scaled || display_.Mode == TDisplayMode::Fullscreen) &&
          (Event.key.keysym.sym == SDLK_ESCAPE || Event.key.keysym.sym == SDLK_q) &&
          App.MainForm != nullptr)
        App.MainForm->Close();
      break;
    default:
      break;
  }
}

void TLiveBackend::DispatchTick(TApplication& App, TTimerGrid::TSlot& Slot,
                                std::int64_t Now) {
  TTimer* timer = Slot.Timer;
  const std::int64_t due = TTimerGrid::TakeTick(Slot, Now);
  if (!log_.On()) {
    App.DispatchTimer(*timer);
    return;
  }
  const std::int64_t cpu = ProcessCpuNanos();
  try {
    App.DispatchTimer(*timer);
  } catch (...) {  // the orderly exit leaves from inside a tick
    log_.Tick(due, Now, this->Now(), cpu);
    throw;
  }
  log_.Tick(due, Now, this->Now(), cpu);
}

// Sleeps until Due, handling what events come in the meantime. False when
// one of them ended the loop.
bool TLiveBackend::WaitForTick(TApplication& App, std::int64_t Due) {
  for (;;) {
    const TWaitPlan plan = PlanWait(Now(), Due);
    if (plan.SleepToDue) {
      SleepUntil(start_ + std::chrono::nanoseconds(Due));
      return true;
    }
    if (plan.EventWaitMs <= 0) return true;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, plan.EventWaitMs) == 1) {
      HandleEvent(App, event);
      if (App.Terminated()) return false;
    }
  }
}

void TLiveBackend::RunMessageLoop(TApplication& App) {
  // Marks the end however the loop is left: by Terminate, or by the orderly
  // exit from inside a tick.
  struct TEndMark {
    TLiveBackend& Self;
    ~TEndMark() { Self.log_.Mark("loop ended", Self.Now()); }
  } endMark{*this};
  SDL_Event event;
  while (!App.Terminated()) {
    // A window destroyed by another client is taken as a close request; the
    // first paint after its end tells.
    if (TheWindowWasDestroyed()) {
      RequestClose(App);
      if (App.Terminated()) break;
    }
    // What came in during a tick is handled before the next, even when that
    // one is overdue already.
    while (!App.Terminated() && SDL_PollEvent(&event) == 1) HandleEvent(App, event);
    if (App.Terminated()) break;

    timers_.Sync(App, Now());
    TTimerGrid::TSlot* next = timers_.Next();
    if (next == nullptr) {
      // Nothing to tick: only an event can change that.
      if (SDL_WaitEvent(&event) == 1) HandleEvent(App, event);
      continue;
    }
    // Events touch neither the timers nor their slots, so next stays valid.
    if (!WaitForTick(App, next->Due)) break;
    DispatchTick(App, *next, Now());
  }
}

// A poll reads SDL's queue only; the display's events are fetched into it
// once a batch of the paced run, after the batch's wait, so that a poll
// costs next to nothing and the run its fixed length. A stop signal (SDL's
// quit event, unless a close request brought it) ends the show in order even
// now; window messages are thrown away, as every poll of the run does.
bool TLiveBackend::PollMessage(MSG& Msg) {
  const bool batch = !pacer_.Paced() || pacer_.StartsBatch();
  if (const std::int64_t wait = pacer_.BeforePoll(batch ? Now() : 0); wait > 0)
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  if (batch) {
    SDL_PumpEvents();
    queueEmpty_ = false;
  }
  const std::int64_t now = log_.On() ? Now() : 0;
  SDL_Event event;
  // Until the next fetch nothing can come into a queue found empty.
  if (queueEmpty_ || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
    queueEmpty_ = true;
    log_.Poll(now, TPolled::Nothing);
    return false;
  }
  const bool close = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE;
  if (log_.On())
    log_.Poll(now, event.type == SDL_QUIT ? TPolled::Quit
                   : close                ? TPolled::Close
                                          : TPolled::Other);
  if (close) ++quitsOfCloses_;
  if (event.type == SDL_QUIT) {
    if (quitsOfCloses_ == 0) Halt(0);
    --quitsOfCloses_;
  }
  Msg = MSG{};
  Msg.message = event.type;
  Msg.time = event.common.timestamp;
  return true;
}

void TLiveBackend::ShowErrorReport(const std::string& Title,
                                   const std::string& Text) {
  log_.Flush();  // the box is drawn by a child process
  if (!ShowReportBox(window_, Title, Text))
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
}

bool OpenDisplay(std::string& Error) {
  std::string name;
  if (!ChooseDisplay(Error, name)) return false;
  // The window's class, which desktops match the program's entry and icon by.
  SDL_SetHint(SDL_HINT_APP_NAME, "orb");
  // An ordinary application window: the screen saver may still come on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface is the display's own shared-memory image, pixel for
  // pixel, not a texture through OpenGL, which on a machine without a
  // graphics card costs half a core in a software renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The program's own main, not SDL's, starts it (SDL_MAIN_HANDLED).
  SDL_SetMainReady();
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    Error = "cannot open the display";
    if (!name.empty()) Error.append(" \"").append(name).append("\"");
    Error.append(" (").append(SDL_GetError()).append(")");
    return false;
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    Error = std::string("the display has no screen (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(kSubsystems);
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error, const TLiveDisplay& Display,
                                          TExitNotes ExitNotes) {
  // Held from the first moment until SDL's handlers are in place, then let
  // in, even where the parent had blocked them: a request that came in
  // meanwhile is then taken as a quit event, in order.
  HoldEndSignals(true);
  const bool ready = OpenDisplay(Error);
  if (ready) TakeHangUp(true);
  HoldEndSignals(false);
  if (!ready) return nullptr;
  if (Display.Mode == TDisplayMode::Foreign && !ForeignWindowExists(Display.WindowId)) {
    Error = "the display has no window " +
            (Display.WindowName.empty() ? std::to_string(Display.WindowId) : Display.WindowName);
    SDL_QuitSubSystem(kSubsystems);
    return nullptr;
  }
  EndWhenTheDisplayGoes();
  return std::make_unique<TLiveBackend>(Display, std::move(ExitNotes));
}
