// Additive lines: every pixel a line covers gains 48, capped at 255.
#pragma once
#include <cstdint>

#include "platform/fastdib/FastDIB.h"

constexpr int kGlowStep = 48;
constexpr int kGlowCap = 255;

// 1, -1 or 0 by the sign of Value. Worked out without a branch: a line's
// direction is as likely one way as the other, so a branch on it would be
// guessed wrong every other line.
inline std::int32_t SignOf(double Value) { return (Value > 0) - (Value < 0); }

// Draws from (X1, Y1) to (X2, Y2), both ends included, each pixel once. The
// caller keeps both ends inside Target. The pixels depend on the direction.
void DrawGlowLine(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                  std::int32_t Y2, TFastDIB& Target);

// Draws the line only if both ends lie in 0..639 by 0..479; nothing is
// clipped, a line with an end outside is dropped whole.
void DrawLineIfInside(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                      std::int32_t Y2, TFastDIB& Target);
