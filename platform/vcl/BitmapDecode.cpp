// Windows bitmap decoding. All arithmetic on what the file declares is done
// in 64 bits after the value has been range-checked, so no header can make a
// size wrap round; every read is inside the buffer the caller gave.
#include "platform/vcl/BitmapDecode.h"

#include <array>
#include <vector>

#include "platform/os/LittleEndian.h"

namespace {
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kInfoV2HeaderSize = 52;  // info plus three masks
constexpr std::uint32_t kInfoV3HeaderSize = 56;  // info plus four masks
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// One colour channel of a masked pixel. A mask of 0 leaves max at 0, and Scale then gives 0
// instead of dividing by it.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // mask >> shift

  std::uint32_t Scale(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    // This is v * 255 / max rounded to nearest, with both sides doubled to stay in whole numbers.
    // For a 5-bit channel max is 31, and v = 16 gives (8160 + 31) / 62 = 132. A wide mask makes v
    // * 510 exceed 32 bits, hence the 64-bit v.
    return static_cast<std::uint32_t>((v * 510 + max) / (2 * max));
  }
};

// What the file declares about its picture. The Read methods fill it in turn, and the decoding
// methods only read it.
struct Layout {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0, height = 0;  // height positive; see topDown
  bool topDown = false;
  unsigned bpp = 0;
  std::uint32_t compression = kBiRgb;
  std::array<Channel, 3> rgb;  // red, green, blue, for 16 and 32 bits
  std::vector<TColor> palette;
  std::uint64_t pixelOffset = 0;
};

// Decodes one file through a single call of Run. It keeps a pointer to the caller's bytes and a
// reference to the name, so both must outlive it. Each failure leaves through Fail as an
// exception, so a step that returns has passed its checks.
class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size, const std::string& name)
      : d_(data), n_(size), name_(name) {}

  std::unique_ptr<TBitmap> Run(int maxSide);

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw EInvalidGraphic(BitmapErrorText(name_, why));
  }
  // Neither U16 nor U32 checks its offset: the caller must already have compared it with n_.
  std::uint16_t U16(std::size_t at) const { return GetLe16(d_ + at); }
  std::uint32_t U32(std::size_t at) const { return GetLe32(d_ + at); }

  void ReadHeader(int maxSide);
  void ReadMasks(std::size_t& tableStart);
  void ReadPalette(std::size_t tableStart);
  std::uint64_t Stride() const;  // bytes per stored row, padded to 32 bits
  void CheckRows() const;
  void DecodeRows(TBitmap& out) const;
  void DecodeRunLength(TBitmap& out) const;

  TColor PaletteColour(unsigned index) const {
    return index < L_.palette.size() ? L_.palette[index] : clBlack;
  }
  // Each channel is scaled to 0..255 first, so the three cannot run into each other when packed as
  // red, green, blue from the high end down.
  TColor MaskedColour(std::uint32_t pixel) const {
    return L_.rgb[0].Scale(pixel) << 16 | L_.rgb[1].Scale(pixel) << 8 | L_.rgb[2].Scale(pixel);
  }
  // Row of the output bitmap that holds stored row r.
  std::int64_t OutRow(std::int64_t r) const { return L_.topDown ? r : L_.height - 1 - r; }

  const std::uint8_t* d_;
  std::size_t n_;
  const std::string& name_;
  Layout L_;
};

bool KnownHeaderSize(std::uint32_t s) {
  return s == kCoreHeaderSize || s == kInfoHeaderSize || s == kInfoV2HeaderSize ||
         s == kInfoV3HeaderSize || s == kV4HeaderSize || s == kV5HeaderSize;
}

bool KnownDepth(unsigned bpp, bool core) {
  if (core) return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24;
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// A core header has no compression field, so its layout keeps kBiRgb and passes here.
bool CompressionFits(std::uint32_t c, unsigned bpp) {
  switch (c) {
    case kBiRgb: return true;
    case kBiRle8: return bpp == 8;
    case kBiRle4: return bpp == 4;
    case kBiBitfields:
    case kBiAlphaBitfields: return bpp == 16 || bpp == 32;
    default: return false;
  }
}

// Counts the zero bits below the mask: 0x7C00 gives shift 10 and max 31. A mask of 0 has to return
// first, since the search for its lowest set bit would never find one.
Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1u) == 0) ++c.shift;
  c.max = mask >> c.shift;
  return c;
}

// One unbroken run of bits, inside the pixel's width.
bool MaskUsable(std::uint32_t mask, unsigned bpp) {
  // The width test comes first because shifting a 32-bit value by 32 is undefined; at 32 bits no
  // mask can be too wide.
  if (bpp < 32 && (mask >> bpp) != 0) return false;
  if (mask == 0) return true;
  const std::uint64_t low = mask & (~mask + 1);  // lowest set bit
  // An unbroken run turns into a single bit: 0x7C00 + 0x0400 = 0x8000 passes. A gap stops the
  // carry: 0x5000 + 0x1000 = 0x6000 has two bits and fails. In 64 bits a run that reaches bit 31
  // carries into bit 32.
  const std::uint64_t run = mask + low;          // carries through the run
  return (run & (run - 1)) == 0;
}
}  // namespace

std::string BitmapErrorText(const std::string& FileName, const std::string& Reason) {
  return "Cannot open file \"" + FileName + "\": " + Reason;
}

// Reads the fixed fields and refuses what later steps cannot handle. After it, width and height
// lie between 1 and maxSide, and depth and compression are a supported pair.
void Decoder::ReadHeader(int maxSide) {
  if (n_ == 0) Fail("empty file");
  if (n_ < 2 || d_[0] != 'B' || d_[1] != 'M') Fail("not a bitmap");
  // These 18 bytes cover the file header and the header size field behind it, which is read next;
  // the full header length is checked once that size is known.
  if (n_ < kFileHeaderSize + 4) Fail("truncated header");
  L_.headerSize = U32(kFileHeaderSize);
  if (!KnownHeaderSize(L_.headerSize))
    Fail("unsupported header size " + std::to_string(L_.headerSize));
  if (n_ < kFileHeaderSize + L_.headerSize) Fail("truncated header");
  L_.pixelOffset = U32(10);

  const std::size_t h = kFileHeaderSize;
  const bool core = L_.headerSize == kCoreHeaderSize;
  unsigned planes;
  if (core) {
    // Core sizes are unsigned 16-bit values, so such a picture can never be top-down.
    L_.width = U16(h + 4);
    L_.height = U16(h + 6);
    planes = U16(h + 8);
    L_.bpp = U16(h + 10);
  } else {
    // Read as signed: a negative height marks rows stored top-down, while a negative width is
    // refused below.
    L_.width = static_cast<std::int32_t>(U32(h + 4));
    L_.height = static_cast<std::int32_t>(U32(h + 8));
    planes = U16(h + 12);
    L_.bpp = U16(h + 14);
    L_.compression = U32(h + 16);
  }
  if (planes != 1) Fail("bad plane count " + std::to_string(planes));
  if (!KnownDepth(L_.bpp, core)) Fail("unsupported bit depth " + std::to_string(L_.bpp));
  if (!CompressionFits(L_.compression, L_.bpp)) {
    Fail("unsupported compression " + std::to_string(L_.compression) + " at " +
         std::to_string(L_.bpp) + " bits per pixel");
  }
  if (L_.height < 0) {
    L_.topDown = true;
    L_.height = -L_.height;  // 64 bits: even the most negative height fits
  }
  if (L_.width <= 0 || L_.height == 0) {
    Fail("bad picture size " + std::to_string(L_.width) + " by " + std::to_string(L_.height));
  }
  // Besides limiting memory, this keeps the later products small: at the default limit of 16384 a
  // picture has at most 2^28 pixels.
  if (L_.width > maxSide || L_.height > maxSide) {
    Fail("picture size " + std::to_string(L_.width) + " by " + std::to_string(L_.height) +
         " exceeds " + std::to_string(maxSide) + " by " + std::to_string(maxSide));
  }
  const bool runLength = L_.compression == kBiRle8 || L_.compression == kBiRle4;
  if (runLength && L_.topDown) Fail("top-down picture with run-length compression");
}

// Sets up the three channels for 16 and 32 bits, and moves tableStart on when masks stand between
// the header and the palette. Other depths leave both untouched.
void Decoder::ReadMasks(std::size_t& tableStart) {
  if (L_.bpp != 16 && L_.bpp != 32) return;
  std::array<std::uint32_t, 3> masks{};
  if (L_.compression == kBiBitfields || L_.compression == kBiAlphaBitfields) {
    // An info header keeps its masks after itself, the later headers inside.
    const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
    if (L_.headerSize == kInfoHeaderSize) {
      // A fourth mask is only stepped over; its value is not used.
      const std::size_t count = L_.compression == kBiAlphaBitfields ? 4 : 3;
      if (n_ < at + 4 * count) Fail("truncated header");
      tableStart += 4 * count;
    }
    // Offset 54 serves both cases: directly behind a 40-byte header, or 40 bytes into a longer
    // one, whose length has been checked already.
    for (std::size_t k = 0; k < 3; ++k) masks[k] = U32(at + 4 * k);
  } else if (L_.bpp == 16) {
    // Without masks in the file, 16-bit pixels have five bits for each colour and the top bit is
    // ignored.
    masks = {0x7C00, 0x03E0, 0x001F};
  } else {
    masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  // Comparing each mask with those before it covers every pair. A mask of 0 passes, and its
  // channel is then 0 throughout.
  for (std::size_t k = 0; k < 3; ++k) {
    if (!MaskUsable(masks[k], L_.bpp)) Fail("bad colour masks");
    for (std::size_t j = 0; j < k; ++j)
      if ((masks[k] & masks[j]) != 0) Fail("bad colour masks");
    L_.rgb[k] = MakeChannel(masks[k]);
  }
}

// Loads the palette and checks where the pixel data starts. It must run for deeper pixels too,
// with a count of 0: the check keeps pixelOffset within the file, and later subtractions from n_
// would wrap round without it.
void Decoder::ReadPalette(std::size_t tableStart) {
  std::uint64_t count = 0;
  std::uint64_t entrySize = 4;
  if (L_.bpp <= 8) {
    const std::uint64_t full = 1u << L_.bpp;
    if (L_.headerSize == kCoreHeaderSize) {
      count = full;
      entrySize = 3;
    } else {
      const std::uint32_t used = U32(kFileHeaderSize + 32);
      if (used > full) Fail("bad palette size " + std::to_string(used));
      // A declared count of 0 stands for the full table, 16 entries at 4 bits. A shorter table is
      // kept short, and PaletteColour deals with indexes beyond it.
      count = used == 0 ? full : used;
    }
  }
  const std::uint64_t tableEnd = tableStart + count * entrySize;
  if (tableEnd > n_) Fail("truncated palette");
  if (L_.pixelOffset < tableEnd || L_.pixelOffset > n_)
    Fail("bad pixel data offset " + std::to_string(L_.pixelOffset));
  L_.palette.resize(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint8_t* e = d_ + tableStart + k * entrySize;
    // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
    L_.palette[k] = static_cast<TColor>(e[2]) << 16 | static_cast<TColor>(e[1]) << 8 | e[0];
  }
}

std::uint64_t Decoder::Stride() const {
  // Rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes.
  return (L_.bpp * static_cast<std::uint64_t>(L_.width) + 31) / 32 * 4;
}

// DecodeRows reads without further checks and relies on this one. The last row must be present
// with its padding too.
void Decoder::CheckRows() const {
  if (Stride() * static_cast<std::uint64_t>(L_.height) > n_ - L_.pixelOffset)
    Fail("truncated pixel data");
}

void Decoder::DecodeRows(TBitmap& out) const {
  const std::uint64_t stride = Stride();
  const auto w = static_cast<std::size_t>(L_.width);
  for (std::int64_t r = 0; r < L_.height; ++r) {
    const std::uint8_t* row = d_ + L_.pixelOffset + static_cast<std::size_t>(r) * stride;
    TColor* dst = out.Pixels() + static_cast<std::size_t>(OutRow(r)) * w;
    switch (L_.bpp) {
      case 1:
      case 4:
      case 8: {
        const unsigned perByte = 8 / L_.bpp;
        const unsigned mask = (1u << L_.bpp) - 1;
        for (std::size_t x = 0; x < w; ++x) {
          const unsigned slot = static_cast<unsigned>(x % perByte);
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is slot 1 of byte 1, and
          // the shift of 8 - 4 * 2 = 0 picks the low half.
          const unsigned shift = 8 - L_.bpp * (slot + 1);
          dst[x] = PaletteColour((row[x / perByte] >> shift) & mask);
        }
        break;
      }
      case 16:
        for (std::size_t x = 0; x < w; ++x)
          dst[x] = MaskedColour(static_cast<std::uint32_t>(row[2 * x] | row[2 * x + 1] << 8));
        break;
      case 24:
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint8_t* p = row + 3 * x;
          dst[x] = static_cast<TColor>(p[2]) << 16 | static_cast<TColor>(p[1]) << 8 | p[0];
        }
        break;
      case 32:
        // U32 takes an offset from the start of the file, hence row - d_.
        for (std::size_t x = 0; x < w; ++x) dst[x] = MaskedColour(U32(row - d_ + 4 * x));
        break;
    }
  }
}

// Run-length data: pairs of a count and a value, or an escape (count 0)
// with end of row (0), end of picture (1), a move (2, then dx, dy) or a
// literal run (3..255 pixels, padded to a whole number of 16-bit words).
// Stored row 0 is the bottom row.
void Decoder::DecodeRunLength(TBitmap& out) const {
  const bool rle4 = L_.compression == kBiRle4;
  const std::int64_t w = L_.width, h = L_.height;
  TColor* pixels = out.Pixels();
  const TColor background = PaletteColour(0);
  // The whole picture is filled first, because moves, short rows and an early end leave pixels
  // that are never written.
  for (std::size_t k = 0, n = static_cast<std::size_t>(w * h); k < n; ++k) pixels[k] = background;

  // Checks nothing itself: before each run the code below makes sure that y is under h and that
  // the whole run fits in the row.
  auto put = [&](std::int64_t x, std::int64_t y, unsigned index) {
    pixels[static_cast<std::size_t>(OutRow(y) * w + x)] = PaletteColour(index);
  };
  std::size_t i = static_cast<std::size_t>(L_.pixelOffset);
  std::int64_t x = 0, y = 0;
  for (;;) {
    // The index i advances only over bytes already known to be there, so it never passes n_ and
    // the subtraction cannot wrap.
    if (n_ - i < 2) Fail("truncated run-length data");
    const unsigned count = d_[i], value = d_[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || x + count > w) Fail("run-length data outside the picture");
      // In RLE4 the value holds two colours used in turn, the high half first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned k = 0; k < count; ++k)
        put(x++, y, rle4 ? (k % 2 == 0 ? value >> 4 : value & 0xF) : value);
    } else if (value == 0) {
      x = 0;
      // Reaching h is allowed, as the last row may have its own end mark before the end of the
      // picture; pixels written there would be refused.
      if (++y > h) Fail("run-length data outside the picture");
    } else if (value == 1) {
      // The only way out without an error: data that stops before this mark is reported as
      // truncated.
      return;
    } else if (value == 2) {
      if (n_ - i < 2) Fail("truncated run-length data");
      x += d_[i];
      y += d_[i + 1];
      i += 2;
      // A move may end exactly on the right edge or just past the last row, since it writes
      // nothing by itself.
      if (x > w || y > h) Fail("run-length data outside the picture");
    } else {
      // In RLE4, 5 pixels take 3 bytes, padded to 4; in RLE8 they take 5, padded to 6. The padding
      // must be present and is skipped with the run.
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (n_ - i < padded) Fail("truncated run-length data");
      if (y >= h || x + value > w) Fail("run-length data outside the picture");
      for (unsigned k = 0; k < value; ++k) {
        const unsigned b = d_[i + (rle4 ? k / 2 : k)];
        put(x++, y, rle4 ? (k % 2 == 0 ? b >> 4 : b & 0xF) : b);
      }
      i += padded;
    }
  }
}

// The order is fixed, as each step builds on what the earlier ones have checked. tableStart begins
// right behind the header, and ReadMasks may move it before ReadPalette uses it.
std::unique_ptr<TBitmap> Decoder::Run(int maxSide) {
  ReadHeader(maxSide);
  std::size_t tableStart = kFileHeaderSize + L_.headerSize;
  ReadMasks(tableStart);
  ReadPalette(tableStart);
  const bool runLength = L_.compression == kBiRle8 || L_.compression == kBiRle4;
  // Run-length data has no size known in advance, so it is checked while it is decoded.
  if (!runLength) CheckRows();  // before the picture is allocated
  auto bitmap = std::make_unique<TBitmap>(static_cast<int>(L_.width), static_cast<int>(L_.height));
  if (runLength)
    DecodeRunLength(*bitmap);
  else
    DecodeRows(*bitmap);
  return bitmap;
}

std::unique_ptr<TBitmap> DecodeBitmap(const std::uint8_t* Data, std::size_t Size,
                                      const std::string& FileName, int MaxSide) {
  return Decoder(Data, Size, FileName).Run(MaxSide);
}
