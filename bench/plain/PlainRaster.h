// The pixel passes of a frame, the plain way, on 640 by 480 buffers of
// colour-table indices with rows 640 bytes apart.
#pragma once
#include <array>
#include <cstdint>

#include "bench/plain/PlainShow.h"

// From (X1, Y1) to (X2, Y2), both ends inside the frame: each pixel the
// stepping visits gains 48, capped at 255.
void PlainLine(std::uint8_t* Pixels, int X1, int Y1, int X2, int Y2);

// Both objects turned into screen space and drawn as meshes, the cross-links
// while they are on; then the angles advance by the spins.
void PlainWireframes(TPlainShow& Show);

// Trail pixel (x, y) := Screen pixel ((3x) mod 640, (3y) mod 480) halved,
// then the trail copied back over the screen.
void PlainTrail(TPlainShow& Show);

// Each channel of entry i moves towards i * tint / 256:
// (7v + i * t / 256.0) truncated, then divided by 8.
void PlainEase(std::array<TPlainColour, 256>& Colours, std::uint8_t Red, std::uint8_t Green,
               std::uint8_t Blue);

// Screen through its colour table into 0x00RRGGBB words, one a pixel.
void PlainPresent(const TPlainShow& Show, std::uint32_t* Picture);

// 0x00RRGGBB words into bytes red, green, blue.
void PlainPackRgb24(const std::uint32_t* Picture, std::size_t Count, std::uint8_t* Out);
