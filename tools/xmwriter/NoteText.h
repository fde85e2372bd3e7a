// Tracker-style note text for pattern cells, so that the score reads as a
// tracker shows it:
//
//   "C-4 01 40 A0F"   note, instrument (hex), volume column 00..40 (hex), effect
//   "=== .. .. ..."   key-off
//   "... .. .. 3FF"   effect only; a dot field is empty
//
// Notes run C-0..B-7 with '-' or '#'; effects are 0-9 or A-Z and two hex digits.
#pragma once

#include <string_view>
#include <vector>

#include "tools/xmwriter/XmModule.h"

namespace orb::xm {

// Throws std::invalid_argument quoting the cell it could not read.
XmCell ParseCell(std::string_view text);

// A block is a few channels of one pattern: one row per non-blank line, its
// cells separated by '|'. Every row must hold the same number of cells.
struct NoteBlock {
  int rows = 0;
  int channels = 0;
  std::vector<XmCell> cells;  // row-major
};
NoteBlock ParseBlock(std::string_view text);

// Lays blocks side by side, left to right, into one pattern; all must have
// the same number of rows.
XmPattern JoinBlocks(const std::vector<NoteBlock>& blocks);

}  // namespace orb::xm
