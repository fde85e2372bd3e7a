#include "platform/vcl/LivePresent.h"

#include <cstring>
#include <string_view>

#include "platform/vcl/LiveScaled.h"
#include "platform/vcl/LiveShm.h"
#include "platform/vcl/LiveSurface.h"

namespace {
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
}  // namespace

bool DisplayKeepsWindowPixels() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "windows") == 0);
}

std::string SdlReason(const char* Plain) {
  const char* said = SDL_GetError();
  return said != nullptr && *said != '\0' ? said : Plain;
}

std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window, const TPresentAsk& Ask) {
  // Where the display keeps the window's pixels, the form's own window is
  // drawn there pixel for pixel, and only a graphics card magnifies better
  // than the palette draw does. Elsewhere the window surface would be SDL's
  // texture on a renderer of SDL's choice: the show's own texture, on
  // whichever renderer there is, does the same with a copy fewer and
  // magnifies on the renderer.
  const bool keeps = DisplayKeepsWindowPixels();
  if (keeps && Ask.Layout == TLayout::Unscaled) {
    // On X11 the server's shared memory, without SDL's round trip a frame.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0)
      return std::make_unique<TSurfacePresenter>(Window);
    std::string why;
    if (auto shm = OpenShmWindow(Window, why)) return shm;
    return std::make_unique<TSurfacePresenter>(Window, "shown through SDL's window surface: " + why);
  }
  SDL_Renderer* renderer = keeps ? OpenCardRenderer(Window) : SDL_CreateRenderer(Window, -1, 0);
  auto view = std::make_unique<TScaledView>(Window, renderer, Ask);
  if (Ask.Layout != TLayout::Unscaled || view->OnGraphicsCard()) return view;
  // No texture to be had: SDL's own surface is the last way there is.
  view.reset();
  return std::make_unique<TSurfacePresenter>(Window);
}
