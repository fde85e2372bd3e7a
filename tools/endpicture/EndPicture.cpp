#include "tools/endpicture/EndPicture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/endpicture/CaptionFont.h"
#include "geometry/Morph.h"
#include "raster/FrameBuffers.h"
#include "raster/GlowLine.h"
#include "raster/Trail.h"
#include "raster/Wireframe.h"

namespace {
// The middle of the spiky sphere's grid in model space; the ball turns about
// it so that it stays in place.
constexpr TPoint3D kSpikyMiddle = {150, 0, -22};

// Index where red and blue join the green ramp.
constexpr int kWhiteHotFrom = 176;

// The show's own mesh of one object.
void DrawMesh(const TPointGrid& Projected, TFastDIB& Target) {
  for (int r = 1; r < kGridSide; ++r)
    for (int c = 1; c < kGridSide; ++c)
      for (const TMeshLine& l : CellLines(r, c))
        DrawLineIfInside(Projected[l.From].x, Projected[l.From].y, Projected[l.To].x,
                         Projected[l.To].y, Target);
}

// One step of the show's trail on Picture: shrunk to a third, tiled three by
// three, halved.
void Echo(TFastDIB& Picture, TFastDIB& Scratch) {
  TFastDIB* const screen = ScreenDIB;
  TFastDIB* const trail = TrailDIB;
  ScreenDIB = &Picture;
  TrailDIB = &Scratch;
  BuildTrail();
  ScreenDIB = screen;
  TrailDIB = trail;
  CopyRows(Scratch, Picture, 0, 0, 0, 0, kEndPictureWidth, kEndPictureHeight);
}
}  // namespace

void SetEndPalette(TFastDIB& Picture) {
  for (int i = 0; i < kColorTableSize; ++i) {
    const int hot = std::max(0, i - kWhiteHotFrom) * 255 /
                    (kColorTableSize - 1 - kWhiteHotFrom);
    RGBQUAD& e = Picture.ColorTable[i];
    e.rgbRed = static_cast<BYTE>(hot * 7 / 8);
    e.rgbGreen = static_cast<BYTE>(i);
    e.rgbBlue = static_cast<BYTE>(hot * 3 / 4);
    e.rgbReserved = 0;
  }
}

void ProjectEndBall(const TEndFrame& Frame, TPointGrid& Output) {
  TPointGrid ball, point{};
  MakeSpikySphere(ball);
  for (TPoint3D& p : ball)
    p = {p.x - kSpikyMiddle.x, p.y - kSpikyMiddle.y, p.z - kSpikyMiddle.z};
  TPointGrid blended;
  MorphGrid(Frame.Weight, ball, point, blended);
  RotateGrid(blended, Output, Frame.AngleX, Frame.AngleY, Frame.AngleZ);
  for (TPoint3D& p : Output) {
    p.x += kBallCenterX - kScreenCenterX;
    p.y += kBallCenterY - kScreenCenterY;
  }
}

int CaptionLeft() {
  return (kEndPictureWidth - CaptionWidth(kCaption, kCaptionScale)) / 2;
}

void ComposeEndPicture(TFastDIB& Picture) {
  if (Picture.Width != kEndPictureWidth || Picture.Height != kEndPictureHeight)
    throw std::invalid_argument("closing picture: buffer must be 640 by 480");
  TFastDIB scratch;
  scratch.Resize(kEndPictureWidth, kEndPictureHeight, 8, 0);
  for (int y = 0; y < kEndPictureHeight; ++y)
    std::memset(Picture.Rows[y], 0, kEndPictureWidth);

  for (std::size_t k = 0; k < kEndFrames.size(); ++k) {
    if (k > 0) Echo(Picture, scratch);
    TPointGrid projected;
    ProjectEndBall(kEndFrames[k], projected);
    DrawMesh(projected, Picture);
  }
  DrawCaption(Picture, kCaption, CaptionLeft(), kCaptionTop, kCaptionScale,
              kCaptionValue, kCaptionHalo);
  SetEndPalette(Picture);
}
