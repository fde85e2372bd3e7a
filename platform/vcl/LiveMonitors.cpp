/*
 * Lists the desktop's monitors, picks one by number, and works out where a window centred on it
 * begins.
 */
#include "platform/vcl/LiveMonitors.h"

#include <algorithm>
#include <vector>

#include "platform/os/Notice.h"
#include "platform/vcl/LiveX11.h"

// A window of 640 in a Size of 480 gives -80, raised to 0, so it starts at Origin.
int CentredOn(int Origin, int Size, int WindowSize) {
  return Origin + std::max(0, (Size - WindowSize) / 2);
}

bool ChooseMonitor(int Wanted, TMonitor& Monitor, std::string& Error) {
  std::vector<TMonitor> all;
  const int displays = SDL_GetNumVideoDisplays();
  if (displays == 1)
    for (const SDL_Rect& r : XScreenMonitors()) all.push_back({r, -1});
  // Fewer than two X monitors add nothing to SDL's list, whose entries carry a display index.
  if (all.size() < 2) {
    all.clear();
    for (int i = 0; i < displays; ++i) {
      SDL_Rect r{};
      if (SDL_GetDisplayBounds(i, &r) == 0) all.push_back({r, i});
    }
  }
  if (all.empty()) {
    Error = std::string("Cannot read the screen's size: ") + SDL_GetError();
    return false;
  }
  std::size_t n = Wanted < 0 ? 0 : static_cast<std::size_t>(Wanted);
  // The list is not empty here, so 0 is a valid fallback.
  if (n >= all.size()) {
    const std::string have = all.size() == 1 ? "the only display is 0"
                                              : "the displays are 0 to " + std::to_string(all.size() - 1);
    SayNotice("there is no display " + std::to_string(Wanted) + " (" + have + "); showing on 0");
    n = 0;
  }
  Monitor = all[n];
  return true;
}
