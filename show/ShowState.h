// The show state that the stage script writes and the drawing reads.
#pragma once
#include <cstdint>

// Stage counter, 0 at program start; each stage call adds 1, wrapping at 256.
extern std::uint8_t StageNo;

// Rotation angles in radians: entries 0..2 turn object B (MorphB), entries
// 3..5 object A (MorphA), each as RotateGrid's first, second, third angle.
extern double Angles[6];
// Radians per tick, added to the Angles entry of the same index after each
// frame. All 0 at program start.
extern double Spins[6];

// The colour the palette eases towards; 0, 255, 0 at program start.
extern std::uint8_t TintRed, TintGreen, TintBlue;

// One byte, any non-zero value counting as set: links between the two
// objects are drawn while it is set. Clear at program start.
extern std::uint8_t CrossLinks;

constexpr int kAngleCount = 6;
