#include "platform/vcl/LiveShm.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#include "platform/vcl/PixelLoan.h"
#include "platform/vcl/ShmPresenter.h"
#include "platform/vcl/WindowPaint.h"
#include "platform/win32/IndexedPicture.h"
#include "platform/win32/PaletteBlit.h"

namespace {
class TShmWindow final : public TPresenter {
 public:
  TShmWindow(SDL_Window* Window, std::string Display, unsigned long Id)
      : window_(Window), display_(std::move(Display)), id_(Id) {
    indexed_.Place = [this] { return indices_.data(); };
    indexed_.ReadHere = true;  // read at the paint that follows, on this thread
  }
  ~TShmWindow() override { loan_.Revoke(); }  // while the indices are still there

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
  TShmPresenter shm_;
  // The last whole 8-bit frame drawn, as long as the picture holds it; one
  // buffer does, since each frame is shown before the next one is drawn.
  std::vector<std::uint8_t> indices_;
  TIndexedPicture indexed_;
  TPixelLoan loan_;  // last: it resolves the picture into its bitmap first
};

bool TShmWindow::Open(std::string& Why) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (!shm_.Open(display_.c_str(), id_, w, h, Why)) return false;
  if (!shm_.PlainBecause().empty()) way_ = "shown through a pixmap: " + shm_.PlainBecause();
  return true;
}

// Images of the window's size: a window manager may force another.
bool TShmWindow::MatchTheWindow(std::string& Why) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (shm_.IsOpen() && w == shm_.Width() && h == shm_.Height()) return true;
  return shm_.Open(display_.c_str(), id_, w, h, Why);
}

bool TShmWindow::Paint(TBitmap* Picture, TColor Background, std::string& Error) {
  background_ = Background;
  if (!MatchTheWindow(Error)) return false;
  std::uint32_t* out = shm_.Back();
  if (out == nullptr) return Error = "the display's shared image is gone", false;
  const int w = shm_.Width(), h = shm_.Height();
  if (Picture != nullptr && !loan_.Holds(*Picture)) {
    loan_.Keep(*Picture, indexed_);  // the picture kept before is resolved first
    indices_.resize(static_cast<std::size_t>(Picture->Width()) * Picture->Height());
  }
  // The frame still in 8 bits and filling the window goes into the image in
  // one pass; anything else is composed from the picture's pixels.
  if (Picture != nullptr && indexed_.Indices != nullptr && Picture->Width() == w &&
      Picture->Height() == h && shm_.Pitch() == w) {
    TPairLut pairs;
    MakePairLut(indexed_.Colors, pairs);
    PaletteBlitRun(indexed_.Indices, out, static_cast<std::size_t>(w) * h, pairs, true);
  } else {
    ComposeWindow(out, w, h, shm_.Pitch(), Picture, Background);
  }
  if (!shm_.Present(0, 0)) return Error = "the display took no picture", false;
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
