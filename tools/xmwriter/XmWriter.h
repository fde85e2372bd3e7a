// Serialises an XmModule to the bytes of an .xm file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xmwriter/XmModule.h"

namespace orb::xm {

// Throws std::invalid_argument naming the first field that the format cannot
// hold (too many channels, an order past the last pattern, a loop outside its
// sample, ...): the writer never emits a file that a player would misread.
std::vector<std::uint8_t> WriteXm(const XmModule& module);

// Sample bytes as stored: each value the difference to the one before.
std::vector<std::uint8_t> DeltaCode16(const std::vector<std::int16_t>& frames);
std::vector<std::uint8_t> DeltaCode8(const std::vector<std::int16_t>& frames);

}  // namespace orb::xm
