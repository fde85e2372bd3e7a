// The show's form: one borderless window with an image control and a 10 ms
// timer, and the three handlers that start the show, make each frame and
// stop the music.
#pragma once
#include <cstdint>

#include "platform/midas/Midas.h"
#include "show/StageScript.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm1 : public TForm {
 public:
  TTimer* Timer1;
  TImage* Image1;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // Builds the form from its designed description.
  explicit TForm1(TComponent* Owner);
  ~TForm1() override;
};

extern TForm1* Form1;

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

// Blend weight between each object's two shape slots, 0..255 between ticks,
// and its step, +4 or -4. Both 0 until FormCreate.
extern std::int32_t MorphWeight;
extern std::int32_t MorphStep;

// Handles from the music layer, handed back to it unread.
extern MIDASmodule ModuleHandle;
extern MIDASmodulePlayHandle PlayHandle;

// The module the show plays, by relative name.
constexpr const char* kMusicFile = "orbtune.xm";
