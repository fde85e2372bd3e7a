/*
 * Runs the show as a form driven by one timer. The constructor sets up the window, timer and
 * image; FormCreate makes the frame buffers and starting shapes and starts the music; each tick
 * then blends the shapes, moves the weight and composes a frame. The show's state lives in
 * module-level objects, not in the form, so it outlasts the form until ResetShowToProgramStart
 * restores it.
 */
#include "shell/Unit1.h"

#include "geometry/Morph.h"
#include "geometry/PointGrid.h"
#include "raster/FrameBuffers.h"
#include "raster/Palette.h"
#include "raster/Trail.h"
#include "raster/Wireframe.h"
#include "show/ShowState.h"
#include "show/StageScript.h"

TForm1* Form1 = nullptr;
std::int32_t MorphWeight = 0;
std::int32_t MorphStep = 0;
MIDASmodule ModuleHandle = 0;
MIDASmodulePlayHandle PlayHandle = 0;

namespace {
constexpr double kStartAngles[kAngleCount] = {4.39, 2.96, 1.1, 4.39, 2.96, 1.1};

// A start-up that failed part-way leaves the buffers unmade; ticks then do
// nothing rather than reach for them.
bool FrameBuffersReady() {
  return ScreenDIB != nullptr && TrailDIB != nullptr &&
         ScreenDIB->Height == kFrameHeight && TrailDIB->Height == kFrameHeight;
}

TFastDIB* MakeFrameBuffer() {
  auto* dib = new TFastDIB();
  dib->Resize(kFrameWidth, kFrameHeight, kFrameBits, 0);
  InitGreenPalette(*dib);
  return dib;
}
}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  BorderStyle = bsNone;
  BorderIcons = 0;
  Position = poScreenCenter;
  SetClientSize(536, 348);
  Left = 230;
  Top = 184;
  Caption = "Form1";
  Color = clBtnFace;
  OldCreateOrder = false;
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };

  Timer1 = new TTimer(this);
  Timer1->Interval = kTickMilliseconds;
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

  Image1 = new TImage(this);
  Image1->Left = 0;
  Image1->Top = 0;
  Image1->Width = 536;
  Image1->Height = 348;
  Image1->Align = alClient;
  ClosingImage = Image1;
}

TForm1::~TForm1() {
  // Cleared only while it still points to this form's image, so that another form's image is left
  // in place.
  if (ClosingImage == Image1) ClosingImage = nullptr;
}

void TForm1::FormCreate(TObject*) {
  ScreenDIB = MakeFrameBuffer();
  TrailDIB = MakeFrameBuffer();

  Width = kFrameWidth;
  Height = kFrameHeight;

  MakePlane(ShapeA0);
  MakeSphere(ShapeA1);
  MakePlane(ShapeB0);
  MakePlane(ShapeB1);

  MorphWeight = kStartWeight;
  MorphStep = +kWeightStep;
  for (int k = 0; k < kAngleCount; ++k) Angles[k] = kStartAngles[k];

  MIDASstartup();
  MIDASinit();
  MIDASstartBackgroundPlay(0);
  ModuleHandle = MIDASloadModule(kMusicFile);
  PlayHandle = MIDASplayModule(ModuleHandle, 1);
}

// Undoes FormCreate's music calls in reverse: the module is stopped before it is freed, and MIDAS
// is closed last.
void TForm1::FormDestroy(TObject*) {
  MIDASstopModule(PlayHandle);
  MIDASfreeModule(ModuleHandle);
  MIDASstopBackgroundPlay();
  MIDASclose();
}

void TForm1::Timer1Timer(TObject*) {
  if (!FrameBuffersReady()) return;

  // The blend sees the weight from before this tick's step.
  MorphGrid(static_cast<std::uint8_t>(MorphWeight), ShapeA1, ShapeA0, MorphA);
  MorphGrid(static_cast<std::uint8_t>(MorphWeight), ShapeB1, ShapeB0, MorphB);

  // From 4, 62 steps reach 252 and the 63rd gives 256, held at 255. Going down, the 64th step
  // gives -1, held at 0. The clamping also keeps the weight within the uint8_t that MorphGrid is
  // given.
  MorphWeight = MorphWeight + MorphStep;
  if (MorphWeight >= kWeightMax) {
    MorphWeight = kWeightMax;
    MorphStep = -kWeightStep;
    NextStage();
  }
  if (MorphWeight <= 0) {
    MorphWeight = 0;
    MorphStep = +kWeightStep;
    NextStage();
  }

  BuildTrail();
  // The copy covers the whole frame, so it must come before the wireframes are drawn on ScreenDIB.
  CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  DrawWireframes(*ScreenDIB);
  EaseTint(*ScreenDIB, TintRed, TintGreen, TintBlue);
  ScreenDIB->DrawAt(Image1->Canvas()->Handle(), 0, 0);
  Image1->Refresh();
}
