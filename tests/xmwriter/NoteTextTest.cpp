/*
 * Pins down the text notation for tracker music. ParseCell turns note, instrument, volume and
 * effect columns into one XmCell or throws, ParseBlock gathers such cells into a grid of rows and
 * channels, and JoinBlocks sets grids side by side as one pattern.
 */
#include "tools/xmwriter/NoteText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace orb::xm {
namespace {

struct CellCase {
  std::string_view text;
  XmCell cell;
};

TEST(NoteText, ReadsTrackerCells) {
  // Notes count semitones from 1, so G#3 is 3 * 12 + 8 + 1 = 45. Volume is hexadecimal and stored
  // 0x10 higher: 1C becomes 0x2C.
  const CellCase cases[] = {
      {"C-4 01 40 A0F", {49, 1, 0x50, 10, 0x0F}},  // C-4 is note 49, volume 40 is 0x50
      {"C-0 .. .. ...", {1, 0, 0, 0, 0}},
      {"B-7 .. .. ...", {96, 0, 0, 0, 0}},
      {"G#3 05 1C ...", {45, 5, 0x2C, 0, 0}},
      {"=== .. .. ...", {kKeyOff, 0, 0, 0, 0}},
      {"... .. 00 ...", {0, 0, 0x10, 0, 0}},  // volume zero is not an empty column
      {"... .. .. 300", {0, 0, 0, 3, 0}},     // effect with a zero parameter
      {"... 7F .. Z10", {0, 0x7F, 0, 35, 0x10}},
      {"  ... .. .. ...  ", {}},
  };
  for (const CellCase& c : cases) EXPECT_EQ(ParseCell(c.text), c.cell) << c.text;
}

TEST(NoteText, RejectsMalformedCells) {
  // Volume ends at hexadecimal 40, so 41 is refused, and a lower-case effect digit is no
  // substitute for a capital.
  const std::string_view bad[] = {
      "C-8 .. .. ...", "E#4 .. .. ...", "B#4 .. .. ...", "H-4 .. .. ...", "C+4 .. .. ...",
      "C-4 00 .. ...",  // instrument 00 would be read as none
      "C-4 01 41 ...", "C-4 0G .. ...", "C-4 .. .. a0F", "C-4 .. .. A..",
      "C-4 01", "C-4 01 40 A0F 1", "C-401 40 A0F ", "",
  };
  for (std::string_view text : bad) EXPECT_THROW(ParseCell(text), std::invalid_argument) << '"' << text << '"';
}

TEST(NoteText, JoinsBlocksChannelByChannel) {
  // The blank lines and the indentation must not count as rows.
  const NoteBlock left = ParseBlock(R"(
    C-4 01 .. ... | D-4 02 .. ...

    E-4 03 .. ... | F-4 04 .. ...
  )");
  const NoteBlock right = ParseBlock("G-4 05 .. ...\nA-4 06 .. ...\n");
  EXPECT_EQ(left.rows, 2);
  EXPECT_EQ(left.channels, 2);
  const XmPattern p = JoinBlocks({left, right});
  ASSERT_EQ(p.rows, 2);
  ASSERT_EQ(p.cells.size(), 6u);
  const int instruments[] = {1, 2, 5, 3, 4, 6};  // row 0 across, then row 1
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.cells[i].instrument, instruments[i]) << i;
}

TEST(NoteText, RejectsRaggedBlocks) {
  // First a row with fewer channels than the one above it, then blocks of one and two rows, which
  // cannot stand side by side.
  EXPECT_THROW(ParseBlock("C-4 01 .. ... | D-4 02 .. ...\nE-4 03 .. ...\n"), std::invalid_argument);
  EXPECT_THROW(JoinBlocks({ParseBlock("C-4 01 .. ...\n"), ParseBlock("C-4 01 .. ...\nC-4 01 .. ...\n")}),
               std::invalid_argument);
}

}  // namespace
}  // namespace orb::xm
