// The capture's packing of an 8-bit frame straight into rgb24, held against
// the plain form: each index through its colour, R, G, B.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/capture/Rgb24.h"
#include "raster/FrameBuffers.h"

// GoogleTest looks for it in the namespace of the enum, the global one.
void PrintTo(TRgb24Path Path, std::ostream* Out) {
  *Out << (Path == TRgb24Path::Vbmi ? "VBMI" : "pairs");
}

namespace {
std::vector<std::uint8_t> PlainRgb24(const std::uint8_t* Indices, std::size_t Count,
                                     const std::uint32_t* Colors) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < Count; ++i) {
    const std::uint32_t c = Colors[Indices[i]];
    out.insert(out.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
  }
  return out;
}

std::string PathName(const ::testing::TestParamInfo<TRgb24Path>& info) {
  return info.param == TRgb24Path::Vbmi ? "Vbmi" : "Pairs";
}

class Rgb24Paths : public ::testing::TestWithParam<TRgb24Path> {};

// Every length around the kernel's steps (8 and 64 pixels) and a whole
// frame, from every start within a word, with a fence after the output:
// nothing is written past it.
TEST_P(Rgb24Paths, IndexedPackingIsThePlainOneAtEveryLength) {
  if (!Rgb24PathAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
  std::mt19937 rng(7);
  std::uint32_t colors[256];
  for (auto& c : colors) c = rng() & 0x00FFFFFFu;
  TRgb24Pairs pairs;
  MakeRgb24Pairs(colors, pairs);
  constexpr std::size_t kFrame = std::size_t{kFrameWidth} * kFrameHeight;
  std::vector<std::uint8_t> indices(kFrame + 8);
  for (auto& v : indices) v = static_cast<std::uint8_t>(rng());
  constexpr std::uint8_t kFence = 0xEE;
  std::vector<std::size_t> counts = {kFrame, kFrame - 1, 127, 128, 129, 191, 192, 193};
  for (std::size_t n = 0; n <= 72; ++n) counts.push_back(n);
  for (std::size_t count : counts)
    for (std::size_t from : {0, 1, 5}) {
      std::vector<std::uint8_t> got(count * 3 + 1, kFence);
      PackIndexedRgb24(GetParam(), indices.data() + from, count, pairs, got.data());
      std::vector<std::uint8_t> want = PlainRgb24(indices.data() + from, count, colors);
      want.push_back(kFence);
      ASSERT_EQ(got, want) << count << " pixels from " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(EachKernel, Rgb24Paths,
                         ::testing::Values(TRgb24Path::Pairs, TRgb24Path::Vbmi), PathName);
}  // namespace
