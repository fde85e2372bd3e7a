// The magnified window: where the form's picture goes, that every paint is
// the unmagnified one with each pixel a block of one colour, and that a
// picture drawn in the window's memory at scale comes home intact; and in a
// window lent by another program, shrunk where it does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "tests/core/ShowFixture.h"
#include "platform/vcl/HostPaint.h"
#include "platform/vcl/WindowFit.h"
#include "platform/vcl/WindowPaint.h"
#include "platform/win32/Win32.h"
#include "show/StageScript.h"

namespace {
constexpr int kFormW = 640, kFormH = 480;
constexpr TColor kSurround = clBlack;

TEST(ScaledPaint, PlacementIsTheLargestWholeScaleCentred) {
  const struct {
    int Width, Height, Fixed;
    TPlacement Want;
  } cases[] = {
      {640, 480, 0, {1, 0, 0}},
      {1920, 1080, 0, {2, 320, 60}},    // height decides
      {3840, 2160, 0, {4, 640, 120}},   // 4K: 2560x1920
      {2560, 1440, 0, {3, 320, 0}},
      {1281, 961, 0, {2, 0, 0}},        // half pixels dropped
      {1279, 2000, 0, {1, 319, 760}},   // width decides
      {320, 200, 0, {1, -160, -140}},   // smaller than the form: cut, centred
      {1280, 960, 2, {2, 0, 0}},
      {1920, 1080, 3, {3, -0, -180}},   // a fixed scale may not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " fixed " +
                 std::to_string(c.Fixed));
    const TPlacement p = PlaceForm(c.Width, c.Height, kFormW, kFormH, c.Fixed);
    EXPECT_EQ(p.Scale, c.Want.Scale);
    EXPECT_EQ(p.Left, c.Want.Left);
    EXPECT_EQ(p.Top, c.Want.Top);
  }
}

// A lent window of any size shows the whole picture: magnified as the
// scaled modes do where it fits, else shrunk by the smallest whole factor
// that fits (xscreensaver's preview box, Windows' 152x112 one), centred.
TEST(HostPaint, TheWholePictureLiesInAnyWindowCentred) {
  const struct {
    int Width, Height;
    int Scale, Shrink, Left, Top, AreaW, AreaH;
  } cases[] = {
      {640, 480, 1, 1, 0, 0, 640, 480},
      {1920, 1080, 2, 1, 320, 60, 1280, 960},
      {3840, 2160, 4, 1, 640, 120, 2560, 1920},
      {639, 480, 1, 2, 159, 120, 320, 240},  // a pixel short: shrunk
      {725, 407, 1, 2, 202, 83, 320, 240},
      {320, 240, 1, 2, 0, 0, 320, 240},
      {319, 240, 1, 3, 53, 40, 213, 160},  // the fraction dropped
      {152, 112, 1, 5, 12, 8, 128, 96},
      {1, 1, 1, 321, 0, 0, 1, 1},
      {0, 100, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const THostPlacement p = PlaceInHost(c.Width, c.Height, kFormW, kFormH);
    EXPECT_EQ(p.At.Scale, c.Scale);
    EXPECT_EQ(p.Shrink, c.Shrink);
    EXPECT_EQ(p.Left, c.Left);
    EXPECT_EQ(p.Top, c.Top);
    EXPECT_EQ(p.Width, c.AreaW);
    EXPECT_EQ(p.Height, c.AreaH);
    EXPECT_LE(p.Left + p.Width, c.Width);
    EXPECT_LE(p.Top + p.Height, c.Height);
  }
}

// Each window pixel of a shrunk picture is the frame pixel at its place
// times the factor; where a picture of another size does not reach, the
// background.
TEST(HostPaint, AShrunkPictureKeepsEveryFactorthPixel) {
  TBitmap frame(kFormW, kFormH), small(100, 50);
  for (int i = 0; i < kFormW * kFormH; ++i) frame.Pixels()[i] = static_cast<std::uint32_t>(i);
  for (int i = 0; i < 100 * 50; ++i) small.Pixels()[i] = 0x00ABCDEFu;
  const TBitmap* pictures[] = {&frame, &small, nullptr};
  for (const TBitmap* picture : pictures) {
    const THostPlacement p = PlaceInHost(319, 240, kFormW, kFormH);  // shrunk by 3
    std::vector<std::uint32_t> out(static_cast<std::size_t>(p.Width + 2) * p.Height, 0xDEAD);
    ComposeShrunk(out.data(), p.Width + 2, p, picture, 0x00F0F0F0);
    for (int y = 0; y < p.Height; ++y) {
      for (int x = 0; x < p.Width; ++x) {
        const int fx = x * 3, fy = y * 3;
        const std::uint32_t want =
            picture != nullptr && fx < picture->Width() && fy < picture->Height()
                ? picture->Pixels()[fy * picture->Width() + fx]
                : 0x00F0F0F0u;
        ASSERT_EQ(out[static_cast<std::size_t>(y) * (p.Width + 2) + x], want) << x << "," << y;
      }
      ASSERT_EQ(out[static_cast<std::size_t>(y) * (p.Width + 2) + p.Width], 0xDEADu)
          << "wrote past the area";
    }
  }
}

// The rule, pixel by pixel: outside the form's area the surround; inside,
// the picture's pixel under it, or the background past the picture.
std::vector<std::uint32_t> Rule(int W, int H, const TBitmap* Picture, TColor Background,
                                int FormW, int FormH, const TPlacement& At) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dx = x - At.Left, dy = y - At.Top;
      std::uint32_t v = kSurround;
      if (dx >= 0 && dy >= 0 && dx < FormW * At.Scale && dy < FormH * At.Scale) {
        const int px = dx / At.Scale, py = dy / At.Scale;
        v = Picture != nullptr && px < Picture->Width() && py < Picture->Height()
                ? Picture->Pixels()[py * Picture->Width() + px]
                : Background;
      }
      out[static_cast<std::size_t>(y) * W + x] = v;
    }
  return out;
}

void Fill(TBitmap& b, std::uint32_t seed) {
  for (int i = 0; i < b.Width() * b.Height(); ++i)
    b.Pixels()[i] = (seed + static_cast<std::uint32_t>(i) * 2654435761u) & 0x00FFFFFF;
}

TEST(ScaledPaint, ComposedPicturesFollowTheRuleWhereverTheyLie) {
  constexpr int kW = 12, kH = 8;  // a small form
  constexpr TColor kBackground = 0x00F0F0F0;
  TBitmap same(kW, kH), small(5, 3), large(20, 11);
  Fill(same, 1);
  Fill(small, 2);
  Fill(large, 3);
  const struct {
    const char* Name;
    int W, H;
    TPlacement At;
  } views[] = {
      {"exact, scale 3", kW * 3, kH * 3, {3, 0, 0}},
      {"centred with a margin", 40, 30, {2, 8, 7}},
      {"cut on every side", 20, 10, {2, -3, -4}},
      {"off to the right", 30, 20, {1, 25, 2}},
  };
  const TBitmap* const pictures[] = {nullptr, &same, &small, &large};
  for (const auto& v : views)
    for (const TBitmap* picture : pictures) {
      SCOPED_TRACE(std::string(v.Name) + ", picture " +
                   (picture ? std::to_string(picture->Width()) : std::string("none")));
      std::vector<std::uint32_t> got(static_cast<std::size_t>(v.W + 3) * v.H, 0xDEAD);
      ComposeScaled(got.data(), v.W, v.H, v.W + 3, picture, kBackground, kW, kH, v.At,
                    kSurround);
      const std::vector<std::uint32_t> want = Rule(v.W, v.H, picture, kBackground, kW, kH, v.At);
      for (int y = 0; y < v.H; ++y) {
        ASSERT_TRUE(std::equal(want.begin() + y * v.W, want.begin() + (y + 1) * v.W,
                               got.begin() + y * (v.W + 3)))
            << "row " << y;
        ASSERT_EQ(got[y * (v.W + 3) + v.W], 0xDEADu) << "wrote past the row";
      }
    }
}

// Drawn into the window at scale through the device context, a picture of
// the form's size is in the window at once, blocks and all; moved out, it
// is the picture drawn.
TEST(ScaledPaint, APictureDrawnAtScaleInTheWindowComesHomeIntact) {
  constexpr int kW = 6, kH = 4, kScale = 3, kWinW = 25, kWinH = 16;
  const TPlacement at{kScale, 3, 2};
  std::vector<std::uint32_t> window(kWinW * kWinH, 0xDEAD);
  TBitmap picture(kW, kH);
  Fill(picture, 7);
  TPixelLoan loan;
  PaintScaled(loan, window.data(), kWinW, kWinH, kWinW, &picture, 0x123456, kW, kH, at, kSurround);
  ASSERT_TRUE(loan.Holds(picture));
  TBitmap want(kW, kH);
  Fill(want, 7);
  EXPECT_EQ(window, Rule(kWinW, kWinH, &want, 0, kW, kH, at));

  // The show's draw: an 8-bit picture through a colour table, at the
  // canvas's own scale. Colour i is blue i, green 255 - i, red 7.
  BITMAPINFO info{};
  std::uint8_t rows[kH][8] = {};  // 6 pixels, padded to 8 bytes
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < kColorTableSize; ++i)
    info.bmiColors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      rows[y][x] = static_cast<std::uint8_t>(y * 40 + x);
      want.Pixels()[y * kW + x] = 0x070000u | (255u - rows[y][x]) << 8 | rows[y][x];
    }
  ASSERT_EQ(StretchDIBits(picture.Canvas()->Handle(), 0, 0, kW, kH, 0, 0, kW, kH, rows,
                          &info, DIB_RGB_COLORS, SRCCOPY),
            kH);
  EXPECT_EQ(window, Rule(kWinW, kWinH, &want, 0, kW, kH, at)) << "not drawn in the window at scale";
  PaintScaled(loan, window.data(), kWinW, kWinH, kWinW, &picture, 0x123456, kW, kH, at, kSurround);
  EXPECT_EQ(window, Rule(kWinW, kWinH, &want, 0, kW, kH, at));
  loan.Revoke();
  EXPECT_TRUE(std::equal(want.Pixels(), want.Pixels() + kW * kH, picture.Pixels()));
}

// Takes a magnified window apart: false unless every block inside the
// form's area is of one colour and everything outside is the surround;
// Frame gets one pixel a block.
bool Unblock(const std::uint32_t* P, int W, int H, const TPlacement& At, std::uint32_t* Frame) {
  const int s = At.Scale;
  auto row = [&](int y) { return P + static_cast<std::size_t>(y) * W; };
  auto surround = [](const std::uint32_t* a, const std::uint32_t* b) {
    return std::all_of(a, b, [](std::uint32_t c) { return c == kSurround; });
  };
  for (int y = 0; y < H; ++y) {
    const int dy = y - At.Top;
    if (dy < 0 || dy >= kFormH * s) {
      if (!surround(row(y), row(y) + W)) return false;
      continue;
    }
    if (dy % s != 0) {  // the block's later rows repeat its first
      if (!std::equal(row(y), row(y) + W, row(y - 1))) return false;
      continue;
    }
    const std::uint32_t* r = row(y);
    if (!surround(r, r + At.Left) || !surround(r + At.Left + kFormW * s, r + W)) return false;
    std::uint32_t* f = Frame + static_cast<std::size_t>(dy / s) * kFormW;
    for (int x = 0; x < kFormW; ++x) {
      const std::uint32_t* block = r + At.Left + x * s;
      if (!std::all_of(block, block + s, [&](std::uint32_t c) { return c == block[0]; }))
        return false;
      f[x] = block[0];
    }
  }
  return true;
}

// The whole show, magnified through the in-memory window: every paint is
// the unmagnified paint of the same tick, each pixel an exact block, black
// around it; the closing picture (smaller than the window here) too.
TEST(ScaledPaint, EveryFrameOfTheShowIsTheUnscaledFrameInBlocks) {
  const std::string dir = FreshDir("scaled");
  WriteSolidBmp(dir + "/" + kEndPictureFile, 320, 200, 200, 10, 20);
  std::vector<std::size_t> unscaled;  // digest of each paint
  auto digest = [](const std::uint32_t* p, std::size_t n) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(p), n * sizeof(std::uint32_t)));
  };
  {
    ShowRun run;
    run.dir = dir;
    run.onPaint = [&](const std::uint32_t* p, std::int64_t) {
      unscaled.push_back(digest(p, kFormW * kFormH));
    };
    run.Run();
    ASSERT_EQ(run.exitCode, 0);
  }
  ASSERT_EQ(unscaled.size(), 1024u);

  const struct {
    const char* Name;
    int Scale, Width, Height;
    TPlacement At;
  } views[] = {
      {"--scale 2", 2, 0, 0, {2, 0, 0}},
      {"--scale 3", 3, 0, 0, {3, 0, 0}},
      {"a screen of 1500x1100", 0, 1500, 1100, {2, 110, 70}},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.Name);
    ShowRun run;
    run.dir = dir;
    run.viewScale = v.Scale;
    run.viewWidth = v.Width;
    run.viewHeight = v.Height;
    std::size_t paints = 0;
    std::int64_t firstBad = -1;
    std::vector<std::uint32_t> frame(kFormW * kFormH);
    run.onWindowPaint = [&](const std::uint32_t* p, int w, int h, std::int64_t tick) {
      ++paints;
      if (firstBad >= 0) return;
      const bool sized = w == (v.Width ? v.Width : kFormW * v.Scale) &&
                         h == (v.Height ? v.Height : kFormH * v.Scale);
      if (!sized || !Unblock(p, w, h, v.At, frame.data()) ||
          tick >= static_cast<std::int64_t>(unscaled.size()) ||
          digest(frame.data(), frame.size()) != unscaled[tick])
        firstBad = tick;
    };
    run.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(paints, unscaled.size());
    EXPECT_EQ(firstBad, -1) << "the first paint that is not the frame in blocks";
  }
}
// Filling a screen: the largest area of exactly 4:3, centred; every pixel of
// it the picture's pixel under its centre, which at a whole scale is the
// block rule, the surround outside it.
TEST(FitPaint, TheAreaIsTheLargestOfTheFormsShapeCentred) {
  const struct {
    int Width, Height;
    TFitArea Want;
  } cases[] = {
      {1366, 768, {171, 0, 1024, 768}},   // 1.33 of 1366x768 where 2x does not fit
      {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}},   // width decides
      {1281, 961, {0, 0, 1280, 960}},     // a whole scale, half pixels dropped
      {643, 482, {1, 1, 640, 480}},       // a unit of 4x3 more does not fit
      {3, 3, {1, 1, 0, 0}},               // not one unit: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const TFitArea a = FitForm(c.Width, c.Height, kFormW, kFormH);
    EXPECT_EQ(a.Left, c.Want.Left);
    EXPECT_EQ(a.Top, c.Want.Top);
    EXPECT_EQ(a.Width, c.Want.Width);
    EXPECT_EQ(a.Height, c.Want.Height);
  }
}

TEST(FitPaint, EveryPixelIsThePicturesNearestToItsCentre) {
  constexpr int kW = 8, kH = 6;  // a small form of 4:3
  constexpr TColor kBackground = 0x00F0F0F0;
  TBitmap same(kW, kH), small(5, 2);
  Fill(same, 4);
  Fill(small, 5);
  const struct {
    const char* Name;
    int W, H;
    TFitArea At;
  } views[] = {
      {"a third more, on black at the sides", 15, 9, {1, -1, 13, 11}},  // cut top and bottom
      {"exactly twice", 16, 12, {0, 0, 16, 12}},
      {"shrunk", 7, 5, {1, 1, 4, 3}},
      {"off the left", 20, 9, {-5, 0, 12, 9}},
  };
  const TBitmap* const pictures[] = {nullptr, &same, &small};
  for (const auto& v : views)
    for (const TBitmap* picture : pictures) {
      SCOPED_TRACE(std::string(v.Name) + ", picture " +
                   (picture ? std::to_string(picture->Width()) : std::string("none")));
      std::vector<std::uint32_t> got(static_cast<std::size_t>(v.W + 3) * v.H, 0xDEAD);
      ComposeFitted(got.data(), v.W, v.H, v.W + 3, picture, kBackground, kW, kH, v.At, kSurround);
      for (int y = 0; y < v.H; ++y) {
        for (int x = 0; x < v.W; ++x) {
          const int dx = x - v.At.Left, dy = y - v.At.Top;
          std::uint32_t want = kSurround;
          if (dx >= 0 && dy >= 0 && dx < v.At.Width && dy < v.At.Height) {
            // The centre of the pixel, in the picture's pixels.
            const double cx = (dx + 0.5) * kW / v.At.Width, cy = (dy + 0.5) * kH / v.At.Height;
            const int px = static_cast<int>(cx), py = static_cast<int>(cy);
            want = picture != nullptr && px < picture->Width() && py < picture->Height()
                       ? picture->Pixels()[py * picture->Width() + px]
                       : kBackground;
          }
          ASSERT_EQ(got[y * (v.W + 3) + x], want) << "at " << x << "," << y;
        }
        ASSERT_EQ(got[y * (v.W + 3) + v.W], 0xDEADu) << "wrote past the row";
      }
    }
}
}  // namespace
