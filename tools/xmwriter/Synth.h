// The tune's instruments, synthesised: no recorded sound goes into the module.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xmwriter/XmModule.h"

namespace orb::xm {

// Relative note and finetune that make a sample recorded at `rate` frames a
// second play at that rate on C-4.
struct Tuning {
  std::int8_t relativeNote = 0;
  std::int8_t finetune = 0;
};
Tuning TuningForRate(double rate);

// Scales to a peak of `peak` (0..1 of full scale) and rounds to 16 bits.
std::vector<std::int16_t> ToFrames(const std::vector<double>& wave, double peak);

// Drums: one-shot samples, tuned so that C-4 plays them as made.
XmSample Kick();   // sine swept down from a click to a low thump
XmSample Snare();  // band-passed noise over a short falling tone
XmSample Hat();    // high-passed noise, very short

// Pitched voices: looped, C-4 sounds C-4. Each loop holds whole cycles of
// every partial, so it repeats without a click.
XmSample Bass();  // soft saw over a sine an octave down
XmSample Pad();   // three detuned soft saws, slowly beating
XmSample Lead();  // hollow square with a touch of saw
XmSample Bell();  // sine with a fifth and an octave above

}  // namespace orb::xm
