// "orbtune.xm": the show's music, A minor at 94 BPM. At speed 6 a beat of four
// rows lasts 638 ms, so beats fall on the show's 640 ms stage changes.
#pragma once

#include "tools/xmwriter/XmModule.h"

namespace orb::xm {

constexpr int kTuneChannels = 8;  // kick, snare, hat, bass, three pad voices, lead
constexpr int kTunePatterns = 6;
constexpr int kTuneSpeed = 6;
constexpr int kTuneBpm = 94;
constexpr int kTuneRestart = 2;  // the loop skips the intro and the groove

XmModule ComposeOrbTune();

}  // namespace orb::xm
