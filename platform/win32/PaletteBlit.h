// Turns a run of 8-bit colour indices into 32-bit 0x00RRGGBB pixels.
#pragma once
#include <cstddef>
#include <cstdint>

// Lut holds the 256 colours, reserved byte already cleared. One pixel at a
// time: the plain form.
void PaletteBlitRow(const std::uint8_t* src, std::uint32_t* dst, int count,
                    const std::uint32_t* lut);

// The 256 colours laid out for the pixel-pair kernel: each colour as the
// first and as the second pixel of a 64-bit pair, so that two pixels cost
// two loads, an or and one store. Made once per draw: 256 entries.
struct TPairLut {
  std::uint32_t Colors[256];
  std::uint64_t First[256];
  std::uint64_t Second[256];
};
void MakePairLut(const std::uint32_t* lut, TPairLut& Out);

// The same result as PaletteBlitRow with Out's colours, two pixels a store.
void PaletteBlitRowPairs(const std::uint8_t* src, std::uint32_t* dst, int count,
                         const TPairLut& lut);

// The kernels of an unscaled run, one per instruction set, each exposed so
// that it can be held against the plain row: pixel pairs everywhere, and
// where the processor has AVX-512 VBMI, 64 pixels a step looked up in byte
// planes of the colours (platform/win32/PalettePlanes.h).
enum class TBlitPath { Pairs, Vbmi };
bool BlitPathAvailable(TBlitPath Path);
// Count pixels through Lut's colours by Path's kernel, the same result as
// PaletteBlitRow. Stream says that another core or process reads the
// picture next (the display's shared image): the VBMI kernel then writes
// whole 64-byte lines past this core's cache, without reading them first.
void PaletteBlitRun(TBlitPath Path, const std::uint8_t* src, std::uint32_t* dst,
                    std::size_t count, const TPairLut& lut, bool Stream);
// The same by the best kernel this processor has.
void PaletteBlitRun(const std::uint8_t* src, std::uint32_t* dst, std::size_t count,
                    const TPairLut& lut, bool Stream);

// The same colours, each pixel written Scale times side by side: one row of
// a picture magnified Scale times, Count * Scale words. Scale from 1 up.
void PaletteBlitRowScaled(const std::uint8_t* src, std::uint32_t* dst, int count,
                          const TPairLut& lut, int scale);
