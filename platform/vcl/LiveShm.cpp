#include "platform/vcl/LiveShm.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>

#include <memory>

#include "platform/vcl/PixelLoan.h"
#include "platform/vcl/X11Presenter.h"
#include "platform/vcl/WindowPaint.h"
#include "platform/win32/IndexedPicture.h"

namespace {
struct TCloseDisplay {
  void operator()(Display* Dpy) const { XCloseDisplay(Dpy); }
};

class TShmWindow final : public TPresenter {
 public:
  TShmWindow(SDL_Window* Window, std::string Display, unsigned long Id)
      : window_(Window), display_(std::move(Display)), id_(Id) {}
  // The picture comes home before the images go.
  ~TShmWindow() override { loan_.Revoke(); }

  bool Open(std::string& Why);
  bool Paint(TBitmap* Picture, TColor Background, std::string& Error) override;
  void Repaint(bool SizeChanged) override;
  // Shared memory is the usual way, which needs no note.
  const char* Way() const override { return way_.empty() ? nullptr : way_.c_str(); }

 private:
  bool MatchTheWindow(std::string& Why);

  SDL_Window* window_;
  const std::string display_;
  const unsigned long id_;
  TColor background_ = clBtnFace;
  std::string way_;
  // A connection of the presenter's own, so that no other event loop
  // swallows its completion events; it outlives the presenter.
  std::unique_ptr<Display, TCloseDisplay> dpy_;
  TX11Presenter shm_;
  // Whole draws go straight into the image to be shown next; anything else
  // first takes the picture over from the one shown now.
  TIndexedPicture indexed_;
  TPixelLoan loan_;
};

bool TShmWindow::Open(std::string& Why) {
  dpy_.reset(XOpenDisplay(display_.c_str()));
  if (dpy_ == nullptr) return Why = "cannot open the display", false;
  if (!shm_.Open(dpy_.get(), id_, TX11Presenter::TImages::InTurn, Why)) return false;
  if (!MatchTheWindow(Why)) return false;
  // Colours laid out otherwise would be converted at each put; the
  // window's own surface does that better.
  if (!shm_.Direct()) return Why = "the window's visual is not 24-bit true colour", false;
  if (!shm_.PlainBecause().empty()) way_ = "shown through a pixmap: " + shm_.PlainBecause();
  return true;
}

// Images of the window's size: a window manager may force another. The
// picture leaves the old ones first.
bool TShmWindow::MatchTheWindow(std::string& Why) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w == shm_.Width() && h == shm_.Height()) return true;
  loan_.Revoke();
  return shm_.Size(w, h, Why);
}

// A picture that fills the window is drawn in the image shown next, and
// moves on to the other one once that is shown; anything else is composed
// into the image.
bool TShmWindow::Paint(TBitmap* Picture, TColor Background, std::string& Error) {
  background_ = Background;
  if (!MatchTheWindow(Error)) return false;
  std::uint32_t* back = shm_.Back();
  if (back == nullptr) return Error = "the display's shared image is gone", false;
  const int w = shm_.Width(), h = shm_.Height();
  const bool fills = Picture != nullptr && Picture->Width() == w && Picture->Height() == h &&
                     shm_.Pitch() == w;
  if (fills) {
    loan_.Follow(*Picture, back, indexed_);
    Picture->Pixels();  // a picture still in the image shown now comes over
  } else {
    loan_.Revoke();
    ComposeWindow(back, w, h, shm_.Pitch(), Picture, Background);
  }
  if (!shm_.Present(0, 0)) return Error = "the display took no picture", false;
  // Waits for the server only where it has not finished with the image put
  // a paint ago.
  if (fills) loan_.Follow(*Picture, shm_.Back(), indexed_);
  return true;
}

// The image put last keeps its picture; a change of size makes new images,
// which show the colour around the picture until the next paint.
void TShmWindow::Repaint(bool SizeChanged) {
  std::string unused;
  if (SizeChanged) {
    if (!MatchTheWindow(unused)) return;
    std::uint32_t* out = shm_.Back();
    if (out == nullptr) return;
    ComposeWindow(out, shm_.Width(), shm_.Height(), shm_.Pitch(), nullptr, background_);
    shm_.Present(0, 0);
    return;
  }
  shm_.Repeat(0, 0);
}
}  // namespace

std::unique_ptr<TPresenter> OpenShmWindow(SDL_Window* Window, std::string& Why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11)
    return Why = "the display is not X11", nullptr;
  auto shm = std::make_unique<TShmWindow>(Window, DisplayString(info.info.x11.display),
                                          info.info.x11.window);
  if (!shm->Open(Why)) return nullptr;
  return shm;
}
#else
std::unique_ptr<TPresenter> OpenShmWindow(SDL_Window*, std::string& Why) {
  Why = "the display is not X11";
  return nullptr;
}
#endif
