#include "shell/ShowReset.h"

#include <algorithm>

#include "geometry/Morph.h"
#include "geometry/PointGrid.h"
#include "raster/FrameBuffers.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "show/StageScript.h"

namespace {
// The values the program starts with, copied from the objects themselves
// before main runs: all of them are initialised with constants, which
// happens before any initialisation that runs code, so this sees them as
// the program finds them, and each value keeps its one home where its
// object is defined.
struct TProgramStart {
  TPointGrid ShapeA0, ShapeA1, ShapeB0, ShapeB1, MorphA, MorphB;
  std::uint8_t StageNo;
  double Angles[kAngleCount], Spins[kAngleCount];
  std::uint8_t TintRed, TintGreen, TintBlue, CrossLinks;
  std::int32_t MorphWeight, MorphStep;
  MIDASmodule ModuleHandle;
  MIDASmodulePlayHandle PlayHandle;
  TFastDIB *ScreenDIB, *TrailDIB;
  TForm1* Form1;
  TImage* ClosingImage;
};

TProgramStart TakeProgramStart() {
  TProgramStart s{::ShapeA0, ::ShapeA1, ::ShapeB0, ::ShapeB1, ::MorphA, ::MorphB, ::StageNo,
                  {}, {}, ::TintRed, ::TintGreen, ::TintBlue, ::CrossLinks, ::MorphWeight,
                  ::MorphStep, ::ModuleHandle, ::PlayHandle, ::ScreenDIB, ::TrailDIB, ::Form1,
                  ::ClosingImage};
  std::copy(std::begin(::Angles), std::end(::Angles), s.Angles);
  std::copy(std::begin(::Spins), std::end(::Spins), s.Spins);
  return s;
}

const TProgramStart kProgramStart = TakeProgramStart();
}  // namespace

void ResetShowToProgramStart() {
  const TProgramStart& s = kProgramStart;
  // The buffers FormCreate made; nothing else holds them between runs.
  if (::ScreenDIB != s.ScreenDIB) delete ::ScreenDIB;
  if (::TrailDIB != s.TrailDIB) delete ::TrailDIB;
  ::ScreenDIB = s.ScreenDIB;
  ::TrailDIB = s.TrailDIB;
  ::ShapeA0 = s.ShapeA0;
  ::ShapeA1 = s.ShapeA1;
  ::ShapeB0 = s.ShapeB0;
  ::ShapeB1 = s.ShapeB1;
  ::MorphA = s.MorphA;
  ::MorphB = s.MorphB;
  ::StageNo = s.StageNo;
  std::copy(std::begin(s.Angles), std::end(s.Angles), ::Angles);
  std::copy(std::begin(s.Spins), std::end(s.Spins), ::Spins);
  ::TintRed = s.TintRed;
  ::TintGreen = s.TintGreen;
  ::TintBlue = s.TintBlue;
  ::CrossLinks = s.CrossLinks;
  ::MorphWeight = s.MorphWeight;
  ::MorphStep = s.MorphStep;
  ::ModuleHandle = s.ModuleHandle;
  ::PlayHandle = s.PlayHandle;
  ::Form1 = s.Form1;
  ::ClosingImage = s.ClosingImage;
}
