#include "platform/vcl/LiveScaled.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {
// The layout of TBitmap and TColor: 0x00RRGGBB words.
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;

// glGetString and its GL_RENDERER, as OpenGL declares them: the GL headers
// are not needed for one call (on Windows they bring all of windows.h, whose
// names clash with the stand-ins of win32/).
using TGetString = const unsigned char* (*)(unsigned);
constexpr unsigned kGlRenderer = 0x1F01;

// Mesa's renderers that run on the processor: through them the card's path
// would cost more than ours.
bool SoftwareGl() {
  const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return true;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return true;
  const std::string_view n(name);
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (n.find(soft) != std::string_view::npos) return true;
  return false;
}

// A renderer that magnifies on the graphics card, or none. A renderer named
// in SDL_RENDER_DRIVER is taken as it stands (the tests take Mesa's software
// GL so), except "software": that is the processor's path, ours.
SDL_Renderer* OpenCardRenderer(SDL_Window* Window) {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool named = asked != nullptr && *asked != '\0';
  if (named && std::strcmp(asked, "software") == 0) return nullptr;
  SDL_Renderer* r = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
  if (r == nullptr) return nullptr;
  SDL_RendererInfo info{};
  const bool software = SDL_GetRendererInfo(r, &info) != 0 ||
                        (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                        (std::string_view(info.name).find("opengl") == 0 && SoftwareGl());
  if (software && !named) {
    SDL_DestroyRenderer(r);
    return nullptr;
  }
  return r;
}

bool Direct(const SDL_Surface* S) {
  return S->format->format == kFramePixelFormat && !SDL_MUSTLOCK(S) &&
         S->pitch % static_cast<int>(sizeof(std::uint32_t)) == 0;
}
}  // namespace

TScaledView::TScaledView(SDL_Window* Window, int FormWidth, int FormHeight, int FixedScale)
    : window_(Window), formWidth_(FormWidth), formHeight_(FormHeight), fixedScale_(FixedScale) {
  renderer_ = OpenCardRenderer(Window);
  if (renderer_ == nullptr) return;
  texture_ = SDL_CreateTexture(renderer_, kFramePixelFormat, SDL_TEXTUREACCESS_STREAMING,
                               FormWidth, FormHeight);
  if (texture_ == nullptr || SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0) {
    Release();
    return;
  }
  staging_.assign(static_cast<std::size_t>(FormWidth) * FormHeight, clBlack);
}

TScaledView::~TScaledView() { Release(); }

void TScaledView::Release() {
  surface_.Loan().Revoke();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
}

void TScaledView::Paint(TBitmap* Picture, TColor Background) {
  if (renderer_ == nullptr) return PaintSurface(Picture, Background);
  // The texture takes the form's picture as the window would show it
  // unmagnified; the card does the rest.
  const std::uint32_t* pixels = staging_.data();
  if (Picture != nullptr && Picture->Width() == formWidth_ && Picture->Height() == formHeight_)
    pixels = Picture->Pixels();
  else
    ComposeWindow(staging_.data(), formWidth_, formHeight_, formWidth_, Picture, Background);
  SDL_UpdateTexture(texture_, nullptr, pixels,
                    formWidth_ * static_cast<int>(sizeof(std::uint32_t)));
  Present();
}

void TScaledView::Present() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const TPlacement at = PlaceForm(w, h, formWidth_, formHeight_, fixedScale_);
  const SDL_Rect area{at.Left, at.Top, formWidth_ * at.Scale, formHeight_ * at.Scale};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &area);
  SDL_RenderPresent(renderer_);
}

void TScaledView::PaintSurface(TBitmap* Picture, TColor Background) {
  SDL_Surface* s = surface_.Get(window_);
  if (s == nullptr) return;
  const TPlacement at = PlaceForm(s->w, s->h, formWidth_, formHeight_, fixedScale_);
  if (Direct(s)) {
    PaintScaled(surface_.Loan(), static_cast<std::uint32_t*>(s->pixels), s->w, s->h,
                s->pitch / static_cast<int>(sizeof(std::uint32_t)), Picture, Background,
                formWidth_, formHeight_, at, clBlack);
    surface_.LentAt(*s);
  } else {
    surface_.Loan().Revoke();
    staging_.resize(static_cast<std::size_t>(s->w) * s->h);
    ComposeScaled(staging_.data(), s->w, s->h, s->w, Picture, Background, formWidth_,
                  formHeight_, at, clBlack);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    SDL_ConvertPixels(s->w, s->h, kFramePixelFormat, staging_.data(),
                      s->w * static_cast<int>(sizeof(std::uint32_t)), s->format->format,
                      s->pixels, s->pitch);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
  SDL_UpdateWindowSurface(window_);
}

// The texture keeps the last picture, so the card shows it again at the new
// size at once; a new surface is black until the next paint.
void TScaledView::Repaint(bool SizeChanged) {
  if (renderer_ != nullptr) return Present();
  if (SizeChanged) {
    SDL_Surface* s = surface_.Get(window_);
    if (s == nullptr) return;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  }
  SDL_UpdateWindowSurface(window_);
}
