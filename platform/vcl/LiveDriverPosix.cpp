#include <SDL.h>

#include <cstdlib>

#include "platform/vcl/LiveDriver.h"

// Only real displays count: left to itself SDL would fall back to an
// off-screen driver and show the show to nobody. An explicit SDL_VIDEODRIVER
// is followed as it stands.
bool ChooseDisplay(std::string& Error, std::string& DisplayName) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (hasX11) DisplayName = x11;
  // Every window of the show is undecorated: on Wayland SDL is spared
  // libdecor, which would draw no decorations for them either, and which
  // says so in lines of its own on standard error where its plugins are not
  // installed.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return true;
  if (!hasX11 && !hasWayland) {
    Error = "no display is available (DISPLAY is not set)";
    return false;
  }
  // Wayland only where one is named: probing for it elsewhere prints noise.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, hasWayland ? "x11,wayland" : "x11");
  return true;
}
