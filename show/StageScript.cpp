/*
 * Runs the show as a numbered list of settings: NextStage steps the counter, then writes shapes
 * into the grids, and spins, tint and the cross-link flag into the shared show state. What a stage
 * does not set stays as an earlier stage left it, so the blocks depend on running in order. From
 * stage 6 to 15, even stages write slot 1 and odd stages slot 0, in step with the blend weight's
 * swing between its ends. ClosingImage must be set before stage 16, which ends the program.
 */
#include "show/StageScript.h"

#include "geometry/Morph.h"
#include "geometry/PointGrid.h"
#include "show/ShowState.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/System.h"
#include "platform/win32/Win32.h"

TImage* ClosingImage = nullptr;

namespace {
void SpinA(double x, double y, double z) {
  Spins[3] = x;
  Spins[4] = y;
  Spins[5] = z;
}

void SpinB(double x, double y, double z) {
  Spins[0] = x;
  Spins[1] = y;
  Spins[2] = z;
}

void Tint(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  TintRed = r;
  TintGreen = g;
  TintBlue = b;
}

// The closing picture, a fixed number of polls that throw away whatever
// they find, and the orderly exit.
[[noreturn]] void EndOfShow() {
  ClosingImage->Picture()->LoadFromFile(kEndPictureFile);
  // Draws the picture at once: the loop below takes messages off the queue without dispatching
  // them, so a paint message would not reach the form.
  ClosingImage->Refresh();
  MSG msg;
  for (int n = 0; n < kClosingDrainPolls; ++n)
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  Halt(0);
}
}  // namespace

void NextStage() {
  // The sum is an int, so the cast brings it back to a byte: 255 + 1 becomes 0.
  StageNo = static_cast<std::uint8_t>(StageNo + 1);
  switch (StageNo) {
    case 1:
      MakeSphere(ShapeA0);
      MakeSphere(ShapeA1);
      SpinA(0.01, 0.03, 0.05);
      // Only red changes here: from the starting 0, 255, 0 the tint becomes 255, 255, 0.
      TintRed = 255;
      break;
    case 2:
      MakeSphere(ShapeA0);
      MakeSineSpindle(ShapeA1);
      SpinA(0.01, 0.04, 0.05);
      break;
    case 3:
      MakeCosineSpindle(ShapeA0);
      MakeSineSpindle(ShapeA1);
      SpinA(0.02, 0.08, 0.05);
      break;
    case 4:
      MakeCosineSpindle(ShapeA0);
      MakeSphere(ShapeA1);
      MakeSphere(ShapeB1);
      SpinA(0.01, 0.04, 0.02);
      break;
    case 5:
      MakeSphere(ShapeA0);
      MakeSphere(ShapeB0);
      SpinA(0.01, 0.04, 0.02);
      SpinB(0.01, 0.04, 0.02);
      Tint(255, 128, 128);
      break;
    case 6:
      MakeSmallSphere(ShapeA1);
      MakeSmallSphere(ShapeB1);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(255, 0, 0);
      // Stays set through stage 12; stage 13 clears it.
      CrossLinks = 1;
      break;
    case 7:
      MakeSmallSphere(ShapeA0);
      MakeSmallSphere(ShapeB0);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(128, 0, 128);
      break;
    case 8:
      MakeSineSpindle(ShapeA1);
      MakeCosineSpindle(ShapeB1);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(0, 0, 255);
      break;
    case 9:
      // The blue tint of stage 8 still holds here and in stage 10.
      MakeSmallSphere(ShapeA0);
      MakeSmallSphere(ShapeB0);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      break;
    case 10:
      MakePlane(ShapeA1);
      MakeSphere(ShapeB1);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      break;
    case 11:
      MakeSmallSphere(ShapeA0);
      MakeTube(ShapeB0);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(128, 128, 0);
      break;
    case 12:
      MakeSpikySphere(ShapeA1);
      MakeSpikySphere(ShapeB1);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(255, 255, 0);
      break;
    case 13:
      MakeSpikySphere(ShapeA0);
      MakeSpikySphere(ShapeB0);
      SpinA(0.04, 0.1, 0.06);
      SpinB(0.08, 0.02, 0.08);
      CrossLinks = 0;
      break;
    case 14:
      MakeSpikySphere(ShapeA1);
      MakeSpikySphere(ShapeB1);
      SpinA(0.04, 0.1, 0.06);
      SpinB(0.08, 0.02, 0.08);
      Tint(128, 255, 0);
      CrossLinks = 0;
      break;
    case 15:
      ClearGrid(ShapeA0);
      ClearGrid(ShapeB0);
      SpinA(0.02, 0.1, 0.04);
      SpinB(0.08, 0.02, 0.04);
      Tint(0, 255, 0);
      CrossLinks = 0;
      break;
    case kStageCount:
      EndOfShow();
    default:
      break;  // 17 to 255 and 0: no stage
  }
}
