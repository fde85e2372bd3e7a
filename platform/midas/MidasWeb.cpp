#include "platform/midas/MidasWeb.h"

#include <cstdio>

#include "platform/os/ProgramName.h"

// MidasWeb.js: the page's side of the device.
extern "C" {
int orb_sound_open(void (*Feed)(std::int16_t*, std::size_t), int BufferFrames);
void orb_sound_resume();
void orb_sound_close();
}

namespace {
bool Open(void (*Feed)(std::int16_t*, std::size_t), std::size_t BufferFrames) {
  if (orb_sound_open(Feed, static_cast<int>(BufferFrames)) != 0) return true;
  std::fprintf(stderr, "%s: no sound: the page has no sound output\n", ProgramName());
  return false;
}

// The page's one thread runs the show and renders the sound in turn, each
// between the other's waits: nothing to hold off.
void Nothing() {}
}  // namespace

const TMidasDevice kWebMidasDevice = {Open, orb_sound_resume, Nothing, Nothing, orb_sound_close,
                                      Nothing};
