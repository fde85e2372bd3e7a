// Tiny modules made byte by byte, so the tests need no music file: each
// plays one looping square-wave note from its first row.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 4-channel ProTracker module whose song lasts Rows rows at speed 6,
// 125 BPM (20 ms a tick, so 0.12 s a row).
std::vector<std::uint8_t> MakeTestMod(int Rows);
// An Extended Module (XM 1.04) of one 4-row pattern, one instrument and one
// 16-bit looping sample: 0.48 s long.
std::vector<std::uint8_t> MakeTestXm();

void WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes);
