// Draws the icon at each size given into a hicolor theme folder,
// OUTDIR/NxN/apps/orb.png; with --ico, at each size given into one Windows
// icon file; or, with --source, at the window's size into a C++ source that
// defines the window's icon (shell/WindowIcon.h).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/WindowIcon.h"
#include "tools/endpicture/BitmapWriter.h"
#include "tools/icon/IcoWriter.h"
#include "tools/icon/Icon.h"
#include "tools/icon/PngWriter.h"

namespace {
constexpr const char* kUsage =
    "usage: orb-make-icon OUTDIR SIZE...\n"
    "       orb-make-icon --ico FILE.ico SIZE...\n"
    "       orb-make-icon --source FILE.cpp\n";

// Returns the generated source as bytes, so that it goes through the same WriteFileBytes as the
// pictures.
std::vector<std::uint8_t> IconSource() {
  const std::vector<std::uint32_t> icon = DrawIcon(kWindowIconSize);
  std::string text =
      "// Made by orb-make-icon at build time: the program's icon at the window's size.\n"
      "#include \"shell/WindowIcon.h\"\n\n"
      "const std::uint32_t kWindowIcon[kWindowIconSize * kWindowIconSize] = {\n";
  // A word takes 12 characters, as in 0xFF000E06u, with its comma, and a terminating zero.
  char word[16];
  for (std::size_t i = 0; i < icon.size(); ++i) {
    std::snprintf(word, sizeof word, "0x%08Xu,", static_cast<unsigned>(icon[i]));
    // Eight words a line: the first gets the indent, the others a space, and the eighth ends the
    // line.
    text += i % 8 == 0 ? "    " : " ";
    text += word;
    if (i % 8 == 7) text += '\n';
  }
  text += "};\n";
  return {text.begin(), text.end()};
}
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool source = argc == 3 && mode == "--source";
  const bool ico = argc >= 4 && mode == "--ico";
  // Anything else that starts with two dashes is refused, so --ico without a size prints the usage
  // instead of making a folder of that name.
  if (argc < 3 || (!source && !ico && mode.rfind("--", 0) == 0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (source) {
      WriteFileBytes(argv[2], IconSource());
      return 0;
    }
    if (ico) {
      std::vector<TIcoImage> images;
      // All sizes are drawn and encoded before the file is written, so one bad size means no icon
      // file. DrawIcon takes sides up to 384, but EncodeIco throws above 256.
      for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        images.push_back({size, DrawIcon(size)});
      }
      WriteFileBytes(argv[2], EncodeIco(images));
      return 0;
    }
    // Sizes are written one by one, so those finished before a failure stay on disk.
    for (int i = 2; i < argc; ++i) {
      const int size = std::stoi(argv[i]);
      // The folder is named from the parsed number: 048 goes into 48x48.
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
