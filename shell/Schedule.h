// The show's schedule, counted in ticks of the form's timer: the tick, the
// blend weight's course and the ticks on which the stages come. Apart from
// the form, for the tools that follow the show's time.
#pragma once
#include <cstdint>

#include "show/StageScript.h"

// Timer1's interval: every motion of the show is counted in these ticks.
constexpr int kTickMilliseconds = 10;
constexpr int kTicksPerSecond = 1000 / kTickMilliseconds;

// The blend weight starts at 4 and moves 4 a tick between 0 and 255.
constexpr std::int32_t kWeightMax = 255;
constexpr std::int32_t kWeightStep = 4;
constexpr std::int32_t kStartWeight = 4;

// The tick on which stage n comes: the weight first reaches 255 on the 63rd
// tick, then takes 64 ticks each way, so 63 + 64 (n - 1).
constexpr std::int64_t StageTick(int n) {
  constexpr std::int64_t first = (kWeightMax - kStartWeight + kWeightStep - 1) / kWeightStep;
  constexpr std::int64_t half = (kWeightMax + kWeightStep - 1) / kWeightStep;
  return first + half * (n - 1);
}
// The tick that shows the closing picture and ends the show: 1023.
constexpr std::int64_t kClosingTick = StageTick(kStageCount);
