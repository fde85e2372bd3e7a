/*
 * Reads a 64-bit Windows program from disk as plain bytes and collects its resources by type and
 * id, with no Windows call, then decodes a version resource into numbers and strings.
 * ReadPeResources loads the whole file, finds the resource section through the section table and
 * walks three directory levels: type, id, language. ReadVersionInfo works apart from it, on the
 * bytes of one resource, which a caller can take from that map.
 */
#include "tests/wine/host/PeResources.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
using TBytes = std::vector<std::uint8_t>;

// Little-endian: the bytes 0B 02 give 0x20B. A read past the end gives 0, which the callers see as
// a count of none or as the end of a list.
std::uint16_t U16(const TBytes& B, std::size_t At) {
  return At + 2 <= B.size() ? static_cast<std::uint16_t>(B[At] | B[At + 1] << 8) : 0;
}
std::uint32_t U32(const TBytes& B, std::size_t At) {
  // The cast comes before the shift because a 16-bit value is promoted to a signed int, which a
  // high word of 0x8000 or more would overflow.
  return U16(B, At) | static_cast<std::uint32_t>(U16(B, At + 2)) << 16;
}

// FileSize counts the bytes stored in the file; an address beyond them has no file offset, even if
// the loaded section is larger.
struct TSection {
  std::uint32_t Address, FileOffset, FileSize;
};

// The file offset of an address of the loaded image, or 0.
std::size_t FileOffsetOf(const std::vector<TSection>& Sections, std::uint32_t Rva) {
  for (const TSection& s : Sections)
    if (Rva >= s.Address && Rva - s.Address < s.FileSize)
      return s.FileOffset + (Rva - s.Address);
  // 0 can mean "not found" because a PE file starts with its header, so no section's data lies
  // there.
  return 0;
}

// The entries of the directory at Offset in the resource section: the id of
// each entry named by a number, and where its next level or data lies.
std::vector<std::pair<std::uint16_t, std::uint32_t>> Entries(const TBytes& B, std::size_t Base,
                                                              std::uint32_t Offset) {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
  const std::size_t at = Base + Offset;
  // Entries named by text come before those with ids, so the loop starts after them. With 1 named
  // and 2 ids it reads entries 1 and 2, at 24 and 32 bytes from the directory's start.
  const std::size_t named = U16(B, at + 12), ids = U16(B, at + 14);
  for (std::size_t i = named; i < named + ids; ++i) {
    const std::size_t e = at + 16 + 8 * i;
    if (e + 8 > B.size()) break;
    out.emplace_back(static_cast<std::uint16_t>(U32(B, e)), U32(B, e + 4));
  }
  return out;
}
}  // namespace

std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint8_t>> ReadPeResources(
    const std::string& Path, std::string& Error) {
  std::map<std::pair<std::uint16_t, std::uint16_t>, TBytes> found;
  std::ifstream in(Path, std::ios::binary);
  const TBytes b{std::istreambuf_iterator<char>(in), {}};
  const std::uint32_t pe = U32(b, 0x3C);
  // A file that cannot be opened reads as empty and is reported here too, with the same message.
  if (b.size() < 0x40 || pe + 24 > b.size() || std::memcmp(&b[pe], "PE\0\0", 4) != 0) {
    Error = Path + " is no PE file";
    return found;
  }
  const std::size_t sections = U16(b, pe + 6), optional = pe + 24;
  const std::size_t optionalSize = U16(b, pe + 20);
  if (U16(b, optional) != 0x20B) {  // PE32+
    Error = Path + " is no 64-bit program";
    return found;
  }
  // The data directories start 112 bytes into PE32+'s optional header; the
  // resources' is the third.
  const std::uint32_t rsrc = U32(b, optional + 112 + 2 * 8);
  std::vector<TSection> table;
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t s = optional + optionalSize + 40 * i;
    // A section header is 40 bytes and stores the size before the offset, hence 12, 20, 16 to
    // match the order of TSection's fields.
    table.push_back({U32(b, s + 12), U32(b, s + 20), U32(b, s + 16)});
  }
  const std::size_t base = FileOffsetOf(table, rsrc);
  if (rsrc == 0 || base == 0) {
    Error = Path + " has no resources";
    return found;
  }
  // The high bit tells a further directory from a data entry; the other 31 bits are an offset from
  // the start of the resource section.
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  for (const auto& [type, names] : Entries(b, base, 0)) {
    if (!(names & kSubdirectory)) continue;
    for (const auto& [id, languages] : Entries(b, base, names & ~kSubdirectory)) {
      if (!(languages & kSubdirectory)) continue;
      // Just the first language is taken, as the map's key has no place for one.
      const auto first = Entries(b, base, languages & ~kSubdirectory);
      if (first.empty() || (first[0].second & kSubdirectory)) continue;
      const std::size_t leaf = base + first[0].second;
      // Unlike the directory offsets, the data entry holds an address of the loaded image, so it
      // goes through the section table again.
      const std::size_t data = FileOffsetOf(table, U32(b, leaf)), size = U32(b, leaf + 4);
      if (data == 0 || data + size > b.size()) {
        Error = Path + ": a resource lies outside the file";
        // Gives up the resources already found as well, so a caller never gets a partial map with
        // this error.
        return {};
      }
      found[{type, id}] = TBytes(b.begin() + data, b.begin() + data + size);
    }
  }
  return found;
}

namespace {
// One block of a version resource: its length, value length, type (1: text),
// key, then its value and its children, each on a 4-byte boundary.
void ReadBlock(const TBytes& B, std::size_t At, std::size_t End, TVersionInfo& Info) {
  const std::size_t length = U16(B, At), valueLength = U16(B, At + 2), type = U16(B, At + 4);
  const std::size_t end = std::min(End, At + length);
  std::string key;
  std::size_t p = At + 6;
  for (; p + 2 <= end && U16(B, p) != 0; p += 2) key += static_cast<char>(U16(B, p));
  // Skips the key's closing zero and rounds up to 4. For "VS_VERSION_INFO" at offset 0, p stops at
  // 36 and the value starts at 40.
  p = (p + 2 + 3) & ~std::size_t{3};
  if (key == "VS_VERSION_INFO" && valueLength >= 52 && U32(B, p) == 0xFEEF04BDu) {
    // Four 16-bit parts from two 32-bit words, high half first: 0x00010002 and 0x00030004 give 1,
    // 2, 3, 4.
    auto words = [&](std::size_t ms) {
      return std::vector<std::uint16_t>{static_cast<std::uint16_t>(U32(B, ms) >> 16),
                                        static_cast<std::uint16_t>(U32(B, ms)),
                                        static_cast<std::uint16_t>(U32(B, ms + 4) >> 16),
                                        static_cast<std::uint16_t>(U32(B, ms + 4))};
    };
    Info.FileVersion = words(p + 8);
    Info.ProductVersion = words(p + 16);
  }
  // A text value's length counts 16-bit characters, a binary one's counts bytes.
  const std::size_t valueBytes = type == 1 ? 2 * valueLength : valueLength;
  if (type == 1 && valueLength > 0) {
    std::string value;
    for (std::size_t q = p; q + 2 <= std::min(end, p + valueBytes) && U16(B, q) != 0; q += 2)
      value += static_cast<char>(U16(B, q));
    // Strings from all nested blocks share one map, so a key that occurs again replaces the
    // earlier value.
    Info.Strings[key] = value;
  }
  p = (p + valueBytes + 3) & ~std::size_t{3};
  // A length of 0 must end the loop, since p would not move on.
  while (p + 6 <= end && U16(B, p) != 0) {
    ReadBlock(B, p, end, Info);
    p = (p + U16(B, p) + 3) & ~std::size_t{3};
  }
}
}  // namespace

// The resource's own size bounds the outermost block; an empty resource leaves the info as it was
// constructed.
TVersionInfo ReadVersionInfo(const std::vector<std::uint8_t>& Resource) {
  TVersionInfo info;
  ReadBlock(Resource, 0, Resource.size(), info);
  return info;
}
