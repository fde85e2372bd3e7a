/*
 * Turns tracker-style text into pattern cells in three steps that build on one another. ParseCell
 * checks a cell's fixed 13-character layout first, so the field parsers can index their characters
 * without length checks of their own. ParseBlock cuts text into lines and lines into cells, and
 * JoinBlocks interleaves finished blocks row by row. Malformed text ends in std::invalid_argument,
 * so a caller gets a whole result or none.
 */
#include "tools/xmwriter/NoteText.h"

#include <stdexcept>
#include <string>

namespace orb::xm {
namespace {

constexpr std::size_t kCellChars = 13;  // "NNN II VV EPP"
constexpr int kVolumeColumnSet = 0x10;
constexpr int kMaxVolume = 0x40;
constexpr int kOctaves = 8;

[[noreturn]] void Fail(std::string_view cell, const std::string& why) {
  throw std::invalid_argument("note text \"" + std::string(cell) + "\": " + why);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hex digits, or -1 for "..".
int HexPair(std::string_view cell, std::string_view field) {
  if (field == "..") return -1;
  const int hi = HexDigit(field[0]), lo = HexDigit(field[1]);
  if (hi < 0 || lo < 0) Fail(cell, "not a hex pair: " + std::string(field));
  return 16 * hi + lo;
}

// Numbers notes from 1 at C-0: C-4 gives 12 * 4 + 0 + 1 = 49, and B-7, the highest, gives 96.
std::uint8_t Note(std::string_view cell, std::string_view f) {
  if (f == "...") return kNoNote;
  if (f == "===") return kKeyOff;
  // Semitones of C D E F G A B above C.
  constexpr std::string_view kLetters = "C D EF G A B";
  // The position in kLetters is the semitone, the gaps standing for the sharps: D is found at 2, F
  // at 5. A space would be found too, at 1, so it is refused separately.
  const std::size_t letter = kLetters.find(f[0]);
  if (f[0] == ' ' || letter == std::string_view::npos) Fail(cell, "no note letter");
  int semitone = static_cast<int>(letter);
  if (f[1] == '#') {
    if (f[0] == 'E' || f[0] == 'B') Fail(cell, "no such sharp");
    ++semitone;
  } else if (f[1] != '-') {
    Fail(cell, "expected '-' or '#' after the letter");
  }
  const int octave = f[2] - '0';
  if (octave < 0 || octave >= kOctaves) Fail(cell, "octave outside 0..7");
  return static_cast<std::uint8_t>(12 * octave + semitone + 1);
}

// Dropping '\r' as well lets text with CRLF line ends parse the same.
std::string_view Trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

XmCell ParseCell(std::string_view text) {
  const std::string_view cell = Trim(text);
  if (cell.size() != kCellChars || cell[3] != ' ' || cell[6] != ' ' || cell[9] != ' ')
    Fail(cell, "expected \"NNN II VV EPP\"");
  XmCell c;
  c.note = Note(cell, cell.substr(0, 3));
  const int instrument = HexPair(cell, cell.substr(4, 2));
  if (instrument == 0) Fail(cell, "instrument 00 (write .. for none)");
  if (instrument > 0) c.instrument = static_cast<std::uint8_t>(instrument);
  // An empty field comes back as -1, which passes the upper limit and leaves the cell's volume at
  // its default; 00 is a real volume and is stored as 0x10, 40 as 0x50.
  const int volume = HexPair(cell, cell.substr(7, 2));
  if (volume > kMaxVolume) Fail(cell, "volume above 40");
  if (volume >= 0) c.volume = static_cast<std::uint8_t>(kVolumeColumnSet + volume);
  const std::string_view effect = cell.substr(10, 3);
  if (effect != "...") {
    const char e = effect[0];
    // Effect letters carry on after the digits, so "A0F" becomes effect 10 with parameter 15.
    // Unlike hex digits, they must be capitals.
    if (e >= '0' && e <= '9') c.effect = static_cast<std::uint8_t>(e - '0');
    else if (e >= 'A' && e <= 'Z') c.effect = static_cast<std::uint8_t>(e - 'A' + 10);
    else Fail(cell, "effect must be 0-9 or A-Z");
    const int param = HexPair(cell, effect.substr(1, 2));
    if (param < 0) Fail(cell, "effect without a parameter");
    c.param = static_cast<std::uint8_t>(param);
  }
  return c;
}

NoteBlock ParseBlock(std::string_view text) {
  NoteBlock block;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty()) continue;
    int cells = 0;
    std::string_view rest = line;
    while (true) {
      const std::size_t bar = rest.find('|');
      // A bar at either end of a row leaves an empty cell there, which ParseCell refuses.
      block.cells.push_back(ParseCell(rest.substr(0, bar)));
      ++cells;
      if (bar == std::string_view::npos) break;
      rest = rest.substr(bar + 1);
    }
    // The first non-blank row sets the width that later rows are held to.
    if (block.rows > 0 && cells != block.channels)
      Fail(line, "row has " + std::to_string(cells) + " cells, block has " + std::to_string(block.channels));
    block.channels = cells;
    ++block.rows;
  }
  return block;
}

XmPattern JoinBlocks(const std::vector<NoteBlock>& blocks) {
  XmPattern pat;
  if (blocks.empty()) return pat;
  pat.rows = blocks.front().rows;
  int channels = 0;
  for (const NoteBlock& b : blocks) {
    if (b.rows != pat.rows)
      throw std::invalid_argument("note text: blocks of " + std::to_string(pat.rows) + " and " +
                                  std::to_string(b.rows) + " rows side by side");
    channels += b.channels;
  }
  pat.cells.reserve(static_cast<std::size_t>(pat.rows) * channels);
  // Each block is indexed by its own width, the pattern by the sum. With blocks of 2 and 3
  // channels, row 1 of the second starts at its cell 3 and lands at 1 * 5 + 2 = 7.
  for (int r = 0; r < pat.rows; ++r)
    for (const NoteBlock& b : blocks)
      for (int c = 0; c < b.channels; ++c) pat.cells.push_back(b.cells[static_cast<std::size_t>(r) * b.channels + c]);
  return pat;
}

}  // namespace orb::xm
