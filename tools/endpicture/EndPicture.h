// The closing picture: the spiky ball of the last stages caught in its final
// frames, over the tiled echoes of the frames before, with a caption below.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fastdib/FastDIB.h"
#include "geometry/PointGrid.h"

constexpr int kEndPictureWidth = 640;
constexpr int kEndPictureHeight = 480;

// One frame of the ball: its blend towards a collapsed point (255: full
// size) and its three angles as RotateGrid takes them.
struct TEndFrame {
  std::uint8_t Weight;
  double AngleX, AngleY, AngleZ;
};

// Oldest first; each earlier frame survives as an echo of the trail.
constexpr std::array<TEndFrame, 4> kEndFrames = {{
    {120, 0.42, 0.62, 0.34},
    {170, 0.58, 1.22, 0.58},
    {215, 0.74, 1.82, 0.82},
    {255, 0.90, 2.42, 1.06},
}};

// The ball is centred on this pixel, above the caption.
constexpr int kBallCenterX = 320;
constexpr int kBallCenterY = 200;

constexpr std::string_view kCaption = "the end";
constexpr int kCaptionScale = 5;  // pixels per font cell
constexpr int kCaptionTop = 408;
constexpr std::uint8_t kCaptionValue = 255;
constexpr std::uint8_t kCaptionHalo = 64;

// The colour of index i: the show's starting green ramp, turning white-hot
// in its top part where lines cross. No component falls as i grows.
void SetEndPalette(TFastDIB& Picture);

// The ball of Frame in screen space: x and y are the pixel column and row.
void ProjectEndBall(const TEndFrame& Frame, TPointGrid& Output);

// Draws the whole picture into Picture, which must be 640 by 480 and is
// overwritten, colour table included.
void ComposeEndPicture(TFastDIB& Picture);

// Left pixel column of the centred caption.
int CaptionLeft();
