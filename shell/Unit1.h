// The show's form: one borderless window with an image control and a 10 ms
// timer, and the three handlers that start the show, make each frame and
// stop the music.
#pragma once
#include <cstdint>

#include "platform/midas/Midas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "shell/Schedule.h"
#include "show/StageScript.h"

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

// Blend weight between each object's two shape slots, 0..255 between ticks,
// and its step, +4 or -4. Both 0 until FormCreate.
extern std::int32_t MorphWeight;
extern std::int32_t MorphStep;

// Handles from the music layer, handed back to it unread.
extern MIDASmodule ModuleHandle;
extern MIDASmodulePlayHandle PlayHandle;

// The module the show plays, by relative name.
constexpr const char* kMusicFile = "orbtune.xm";
