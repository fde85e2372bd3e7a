#include <SDL.h>

#include "platform/vcl/LiveDriver.h"

// Windows always has its desktop. The program's manifest declares it aware
// of each monitor's scale, so the system never stretches its window; SDL's
// coordinates then stay the display's own pixels, whatever the environment
// asks: in SDL's scaled points the window would grow by the scale and its
// 640x480 surface would fill only a corner of it, and --scale and
// --fullscreen would no longer be whole numbers of pixels.
bool ChooseDisplay(std::string&, std::string&) {
  SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "0", SDL_HINT_OVERRIDE);
  return true;
}
