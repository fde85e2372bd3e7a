/*
 * Brings the form's picture to the window in one of two ways, told apart by whether a renderer is
 * held. With one, Paint fills a form-sized texture and Present places it, which Repaint can do
 * again without the picture. Without one, PaintSurface has the processor compose at the window's
 * size, straight into the surface where its memory allows, otherwise in the staging buffer and
 * converted from there.
 */
#include "platform/vcl/LiveScaled.h"

namespace {
// The layout of TBitmap and TColor: 0x00RRGGBB words.
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;

// Whether the surface can be written as plain 32-bit words: the same pixel layout, no lock needed,
// and rows a whole number of words apart, as PaintSurface counts its pitch in words.
bool Direct(const SDL_Surface* S) {
  return S->format->format == kFramePixelFormat && !SDL_MUSTLOCK(S) &&
         S->pitch % static_cast<int>(sizeof(std::uint32_t)) == 0;
}
}  // namespace

TScaledView::TScaledView(SDL_Window* Window, SDL_Renderer* Renderer, const TPresentAsk& Ask)
    : window_(Window), ask_(Ask), renderer_(Renderer) {
  if (renderer_ == nullptr) return;
  texture_ = SDL_CreateTexture(renderer_, kFramePixelFormat, SDL_TEXTUREACCESS_STREAMING,
                               Ask.FormWidth, Ask.FormHeight);
  // Failure drops the renderer too, so a null renderer_ alone sends later paints to the surface.
  if (texture_ == nullptr || SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0) {
    Release();
    return;
  }
  // Sized once for the form; Paint composes into it without resizing.
  staging_.assign(static_cast<std::size_t>(Ask.FormWidth) * Ask.FormHeight, clBlack);
}

TScaledView::~TScaledView() { Release(); }

// The texture goes before the renderer, which would free it along with itself. The cleared
// pointers let the destructor follow an earlier call without destroying anything twice.
void TScaledView::Release() {
  surface_.Loan().Revoke();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
}

const char* TScaledView::Way() const {
  if (ask_.Layout == TLayout::Unscaled) return "shown through the renderer";
  return renderer_ != nullptr ? "magnified by the renderer" : "magnified by the processor";
}

bool TScaledView::Paint(TBitmap* Picture, TColor Background, std::string& Error) {
  if (renderer_ == nullptr) return PaintSurface(Picture, Background, Error);
  background_ = Background;
  // The texture takes the form's picture as the window would show it
  // unmagnified; the card does the rest.
  const std::uint32_t* pixels = staging_.data();
  const int fw = ask_.FormWidth, fh = ask_.FormHeight;
  // A picture of exactly the form's size is uploaded from its own pixels; a null one or another
  // size is first composed in staging.
  if (Picture != nullptr && Picture->Width() == fw && Picture->Height() == fh)
    pixels = Picture->Pixels();
  else
    ComposeWindow(staging_.data(), fw, fh, fw, Picture, Background);
  if (SDL_UpdateTexture(texture_, nullptr, pixels, fw * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    Error = SdlReason("the renderer took no picture");
    return false;
  }
  return Present(Error);
}

bool TScaledView::Present(std::string& Error) {
  // Asked at each showing, so a resized window gets a fresh placement.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const int fw = ask_.FormWidth, fh = ask_.FormHeight;
  SDL_Rect area{0, 0, fw, fh};
  TColor around = clBlack;
  if (ask_.Layout == TLayout::Unscaled) {
    around = background_;
  } else if (ask_.Layout == TLayout::Fit) {
    const TFitArea at = FitForm(w, h, fw, fh);
    area = {at.Left, at.Top, at.Width, at.Height};
  } else {
    const TPlacement at = PlaceForm(w, h, fw, fh, ask_.Scale);
    // A 640x480 form at scale 2 fills 1280x960.
    area = {at.Left, at.Top, fw * at.Scale, fh * at.Scale};
  }
  SDL_SetRenderDrawColor(renderer_, (around >> 16) & 0xFF, (around >> 8) & 0xFF, around & 0xFF,
                         SDL_ALPHA_OPAQUE);
  // Nothing drawn before a present can be relied on afterwards, so the whole window is cleared and
  // copied each time.
  if (SDL_RenderClear(renderer_) != 0 || SDL_RenderCopy(renderer_, texture_, nullptr, &area) != 0) {
    Error = SdlReason("the renderer drew nothing");
    return false;
  }
  SDL_RenderPresent(renderer_);
  return true;
}

bool TScaledView::PaintSurface(TBitmap* Picture, TColor Background, std::string& Error) {
  SDL_Surface* s = surface_.Get(window_, Error);
  if (s == nullptr) return false;
  const int fw = ask_.FormWidth, fh = ask_.FormHeight;
  const int pitch = s->pitch / static_cast<int>(sizeof(std::uint32_t));
  if (ask_.Layout == TLayout::Fit) {
    // No loan here: the picture's pixels are not the window's one for one.
    const TFitArea at = FitForm(s->w, s->h, fw, fh);
    std::uint32_t* out = static_cast<std::uint32_t*>(s->pixels);
    if (!Direct(s)) {
      staging_.resize(static_cast<std::size_t>(s->w) * s->h);
      out = staging_.data();
    }
    // Staging rows are packed at the window's width, while the surface's own rows may be longer.
    ComposeFitted(out, s->w, s->h, Direct(s) ? pitch : s->w, Picture, Background, fw, fh, at,
                  clBlack);
    if (!Direct(s) && !ConvertIntoSurface(s, staging_.data(), Error)) return false;
    SDL_UpdateWindowSurface(window_);
    return true;
  }
  const TPlacement at = PlaceForm(s->w, s->h, fw, fh, ask_.Scale);
  if (Direct(s)) {
    PaintScaled(surface_.Loan(), static_cast<std::uint32_t*>(s->pixels), s->w, s->h, pitch,
                Picture, Background, fw, fh, at, clBlack);
    surface_.LentAt(*s);
  } else {
    // An earlier direct paint may have left a loan, which is ended before this one composes in
    // staging.
    surface_.Loan().Revoke();
    staging_.resize(static_cast<std::size_t>(s->w) * s->h);
    ComposeScaled(staging_.data(), s->w, s->h, s->w, Picture, Background, fw, fh, at, clBlack);
    if (!ConvertIntoSurface(s, staging_.data(), Error)) return false;
  }
  SDL_UpdateWindowSurface(window_);
  return true;
}

// The texture keeps the last picture, so the card shows it again at the new
// size at once; a new surface is black until the next paint.
void TScaledView::Repaint(bool SizeChanged) {
  std::string unused;
  if (renderer_ != nullptr) {
    Present(unused);
    return;
  }
  // At an unchanged size the surface still holds the last picture, and pushing it out again is
  // enough.
  if (SizeChanged) {
    SDL_Surface* s = surface_.Get(window_, unused);
    if (s == nullptr) return;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  }
  SDL_UpdateWindowSurface(window_);
}
