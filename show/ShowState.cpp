/*
 * Defines the show's shared state with its values at start.
 */
#include "show/ShowState.h"

std::uint8_t StageNo = 0;
double Angles[6] = {};
double Spins[6] = {};
std::uint8_t TintRed = 0, TintGreen = 255, TintBlue = 0;
std::uint8_t CrossLinks = 0;
