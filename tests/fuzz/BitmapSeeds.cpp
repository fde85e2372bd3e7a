// Writes the bitmap fuzzer's starting corpus: a few small, valid files of
// each header version, depth and compression.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/bitmap/BmpWriter.h"

namespace {
constexpr int kW = 7, kH = 4;  // odd width: every depth has row padding

// The modulo comes before the scale: pixel 8 lies in row 1, so with modulo 16 it is (40 + 1) % 16
// = 9, then times scale.
std::vector<std::uint32_t> Picture(std::uint32_t modulo, std::uint32_t scale) {
  std::vector<std::uint32_t> v(kW * kH);
  for (int k = 0; k < kW * kH; ++k) v[k] = (k * 5 + k / kW) % modulo * scale;
  return v;
}

// Blue counts down from 255, so n must not pass 256; entry 1 is 0x611FFE.
std::vector<std::uint32_t> Palette(unsigned n) {
  std::vector<std::uint32_t> p(n);
  for (unsigned k = 0; k < n; ++k) p[k] = (k * 97) % 256 << 16 | (k * 31) % 256 << 8 | (255 - k);
  return p;
}

struct Seed {
  // Goes into the file name, so of two seeds sharing a name only the later would remain.
  std::string name;
  BmpForm form;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  for (std::uint32_t header : {12u, 40u, 56u, 108u, 124u}) {
    const std::string h = "h" + std::to_string(header);
    for (std::uint16_t bpp : {1, 4, 8}) {
      for (bool topDown : {false, true}) {
        // Top-down is a negative height, which the 12-byte header's unsigned field cannot hold.
        if (topDown && header == 12) continue;
        BmpForm f;
        f.headerSize = header;
        f.width = kW;
        f.height = topDown ? -kH : kH;
        f.bpp = bpp;
        // The 12-byte header has no colour count, so its palette must be full; the others try a
        // short one of 20 at 8 bits, still above the highest index, 15.
        f.palette = Palette(header == 12 ? 1u << bpp : (bpp == 8 ? 20 : 1u << bpp));
        f.pixels = PackRows(Picture(bpp == 1 ? 2 : 16, 1), kW, kH, bpp, topDown);
        seeds.push_back({h + "-" + std::to_string(bpp) + (topDown ? "-top" : ""), f});
      }
    }
    BmpForm rgb;
    rgb.headerSize = header;
    rgb.width = kW;
    rgb.height = kH;
    rgb.pixels = PackRows(Picture(0x1000000, 0x10305), kW, kH, 24, false);
    seeds.push_back({h + "-24", rgb});
    // This header has no compression field either, so masks and run lengths need a longer one.
    if (header == 12) continue;

    for (std::uint16_t bpp : {16, 32}) {
      BmpForm f = rgb;
      f.bpp = bpp;
      f.pixels = PackRows(Picture(bpp == 16 ? 0x10000 : 0xFFFFFFFF, 0x1357), kW, kH, bpp, false);
      seeds.push_back({h + "-" + std::to_string(bpp), f});
      // The seed above holds its own copy of f, so changing f here leaves it plain.
      f.compression = 3;
      f.masks = bpp == 16 ? std::array<std::uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0}
                          : std::array<std::uint32_t, 4>{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
      seeds.push_back({h + "-" + std::to_string(bpp) + "-masks", f});
      if (header == 40) {
        f.compression = 6;
        seeds.push_back({h + "-" + std::to_string(bpp) + "-alphamasks", f});
      }
    }
    for (bool rle4 : {false, true}) {
      BmpForm f;
      f.headerSize = header;
      f.width = kW;
      f.height = kH;
      f.bpp = rle4 ? 4 : 8;
      f.compression = rle4 ? 2 : 1;
      f.palette = Palette(16);
      f.pixels = EncodeRunLength(Picture(3, 1), kW, kH, rle4);
      seeds.push_back({h + (rle4 ? "-rle4" : "-rle8"), f});
    }
  }
  // Literal runs, a move and an early end.
  BmpForm moves;
  moves.width = kW;
  moves.height = kH;
  moves.bpp = 8;
  moves.compression = 1;
  moves.palette = Palette(8);
  // Literal 1 2 3 with a pad byte, two pixels of 4, end of line, a move 2 right and 1 up, literal
  // 1 2 3 4, end of bitmap with row 2 unfinished and row 3 untouched.
  moves.pixels = {0, 3, 1, 2, 3, 0, 2, 4, 0, 0, 0, 2, 2, 1, 0, 4, 1, 2, 3, 4, 0, 1};
  seeds.push_back({"h40-rle8-moves", moves});
  return seeds;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  for (const Seed& s : Seeds()) {
    const std::vector<std::uint8_t> bytes = WriteBmp(s.form);
    const std::string path = std::string(argv[1]) + "/seed-" + s.name + ".bmp";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream bad, so this one check catches a missing directory too.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
