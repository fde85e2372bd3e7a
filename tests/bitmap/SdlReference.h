// SDL's own bitmap reader, as an independent second opinion on decoding.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The picture SDL reads from the bytes of a file, top-down 0x00RRGGBB, or
// nothing (with SDL's reason in why) when it refuses the file. Channels
// narrower than 8 bits are scaled to 8 by rounding to nearest, so that only
// the file's layout is compared.
std::optional<std::vector<std::uint32_t>> DecodeWithSdl(const std::vector<std::uint8_t>& bytes,
                                                        int& width, int& height, std::string& why);
