// Draws the icon at each size given into a hicolor theme folder:
// OUTDIR/NxN/apps/orb.png.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/endpicture/BitmapWriter.h"
#include "tools/icon/Icon.h"
#include "tools/icon/PngWriter.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orb-make-icon OUTDIR SIZE...\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const int size = std::stoi(argv[i]);
      const std::string s = std::to_string(size);
      const std::filesystem::path dir = std::filesystem::path(argv[1]) / (s + "x" + s) / "apps";
      std::filesystem::create_directories(dir);
      WriteFileBytes((dir / "orb.png").string(), EncodePng(DrawIcon(size), size, size));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orb-make-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
