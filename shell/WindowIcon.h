// The window's icon: the program's icon at the size the window shows it,
// drawn at build time by orb-make-icon (tools/icon) into a generated source
// that the show embeds, so that the show itself draws no icon.
#pragma once
#include <cstdint>

// Pixels a side.
constexpr int kWindowIconSize = 64;

// kWindowIconSize by kWindowIconSize 0xAARRGGBB words, rows top-down, colour
// not premultiplied.
extern const std::uint32_t kWindowIcon[kWindowIconSize * kWindowIconSize];
