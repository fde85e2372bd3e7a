// A surface that keeps whole 8-bit draws as they came: what it keeps, when
// the picture is turned into pixels after all, and the show's frames as a
// recording receives them that way.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/core/ShowFixture.h"
#include "platform/fastdib/FastDIB.h"
#include "raster/FrameBuffers.h"
#include "platform/midas/MidasOutput.h"
#include "shell/Program.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"

namespace {
constexpr int kW = 64, kH = 48;
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct TDib {
  TFastDIB dib;
  explicit TDib(std::uint32_t Seed, int W = kW, int H = kH) {
    dib.Resize(W, H, 8, 0);
    std::mt19937 rng(Seed);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) dib.WritePixel(y, x, static_cast<std::uint8_t>(rng()));
    for (auto& e : dib.Info.bmiColors) {
      const std::uint32_t c = rng();  // reserved bytes set: a draw drops them
      std::memcpy(&e, &c, 4);
    }
  }
  std::uint32_t Color(std::uint8_t v) const {
    std::uint32_t c;
    std::memcpy(&c, &dib.ColorTable[v], 4);
    return c & 0x00FFFFFF;
  }
  // The picture through its colours at (Left, Top) of a kW by kH surface.
  void Over(std::vector<std::uint32_t>& Surface, int Left = 0, int Top = 0) const {
    for (int y = 0; y < dib.Height; ++y)
      for (int x = 0; x < dib.Width; ++x)
        if (x + Left < kW && y + Top < kH)
          Surface[(y + Top) * kW + x + Left] = Color(dib.ReadPixel(y, x));
  }
  std::vector<std::uint32_t> Shown() const {
    std::vector<std::uint32_t> s(kW * kH, kUntouched);
    Over(s);
    return s;
  }
};

struct TKeepingSurface {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, kUntouched);
  std::vector<std::uint8_t> place = std::vector<std::uint8_t>(kW * kH);
  TIndexedPicture kept;
  TDeviceContext dc{pixels.data(), kW, kH, kW, 1, &kept};
  TKeepingSurface() {
    kept.Place = [this] { return place.data(); };
  }
};

TEST(IndexedPaint, AWholeDrawIsKeptAsItCameAndResolvedOnlyWhenAsked) {
  const TDib frame(1);
  TKeepingSurface s;
  EXPECT_EQ(frame.dib.DrawAt(&s.dc, 0, 0), kH);
  ASSERT_EQ(s.kept.Indices, s.place.data());
  EXPECT_EQ(s.place, std::vector<std::uint8_t>(frame.dib.Bits, frame.dib.Bits + kW * kH));
  for (int v = 0; v < 256; ++v) ASSERT_EQ(s.kept.Colors[v], frame.Color(v)) << v;
  EXPECT_EQ(s.pixels, std::vector<std::uint32_t>(kW * kH, kUntouched)) << "converted anyway";
  ResolveIndexed(s.dc);
  EXPECT_EQ(s.kept.Indices, nullptr);
  EXPECT_EQ(s.pixels, frame.Shown());
}

// Anything but a whole unscaled draw is converted as usual, over the kept
// picture turned into pixels first.
TEST(IndexedPaint, OtherDrawsGoOverTheKeptPictureResolved) {
  const TDib frame(2), small(3, 20, 10);
  struct {
    const char* Name;
    const TDib& Second;
    int Left, Top;
  } const cases[] = {
      {"a smaller picture", small, 5, 7},
      {"the whole picture moved", frame, 3, 0},
      {"a smaller picture at the corner", small, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKeepingSurface s;
    frame.dib.DrawAt(&s.dc, 0, 0);
    c.Second.dib.DrawAt(&s.dc, c.Left, c.Top);
    EXPECT_EQ(s.kept.Indices, nullptr);
    std::vector<std::uint32_t> want = frame.Shown();
    c.Second.Over(want, c.Left, c.Top);
    EXPECT_EQ(s.pixels, want);
  }
}

TEST(IndexedPaint, WithoutAPlaceOrOnAMagnifiedSurfaceTheDrawIsConverted) {
  const TDib frame(4);
  TKeepingSurface none;
  none.kept.Place = [] { return static_cast<std::uint8_t*>(nullptr); };
  frame.dib.DrawAt(&none.dc, 0, 0);
  EXPECT_EQ(none.kept.Indices, nullptr);
  EXPECT_EQ(none.pixels, frame.Shown());

  std::vector<std::uint32_t> big(kW * kH * 4, kUntouched);
  TKeepingSurface magnified;
  magnified.dc = {big.data(), kW, kH, 2 * kW, 2, &magnified.kept};
  frame.dib.DrawAt(&magnified.dc, 0, 0);
  EXPECT_EQ(magnified.kept.Indices, nullptr);
  EXPECT_EQ(big[0], frame.Color(frame.dib.ReadPixel(0, 0)));
  EXPECT_EQ(big[2 * kW + 1], frame.Color(frame.dib.ReadPixel(0, 0)));
}

// A bitmap on such a loan: its pixels read, the loan's end and the bitmap's
// own end each leave the picture where it belongs.
TEST(IndexedPaint, ABitmapOnAKeepingLoanShowsThePictureWhereverItIsRead) {
  const TDib frame(5);
  for (const char* way : {"pixels read", "loan revoked", "bitmap destroyed"}) {
    SCOPED_TRACE(way);
    std::vector<std::uint32_t> window(kW * kH, kUntouched);
    std::vector<std::uint8_t> place(kW * kH);
    TIndexedPicture kept;
    kept.Place = [&] { return place.data(); };
    TPixelLoan loan;
    auto bitmap = std::make_unique<TBitmap>(kW, kH);
    loan.Lend(*bitmap, window.data(), kept);
    frame.dib.DrawAt(bitmap->Canvas()->Handle(), 0, 0);
    ASSERT_EQ(kept.Indices, place.data());
    const std::string w = way;
    if (w == "pixels read") {
      EXPECT_EQ(std::vector<std::uint32_t>(bitmap->Pixels(), bitmap->Pixels() + kW * kH),
                frame.Shown());
      EXPECT_EQ(window, frame.Shown());
    } else if (w == "loan revoked") {
      loan.Revoke();
      EXPECT_EQ(std::vector<std::uint32_t>(bitmap->Pixels(), bitmap->Pixels() + kW * kH),
                frame.Shown());
    } else {
      bitmap.reset();
      EXPECT_EQ(kept.Indices, nullptr) << "a picture of a bitmap that is gone";
    }
  }
}

// A window shown from two images in turn: the bitmap's pixels follow into
// the image not shown without a copy. A whole draw goes there and leaves
// the image shown alone; a smaller draw, a read or the loan's end first
// takes the picture over from it; two moves with nothing drawn between
// keep the picture all the same.
TEST(IndexedPaint, PixelsThatFollowIntoTheOtherImageTakeThePictureAlongOnlyWhenNeeded) {
  const TDib first(6), second(7), small(8, 20, 10);
  enum class TNext { WholeDraw, SmallDraw, Read, Revoke, FollowBack };
  const struct {
    const char* Name;
    TNext Next;
  } cases[] = {{"a whole draw", TNext::WholeDraw},
               {"a smaller draw", TNext::SmallDraw},
               {"pixels read", TNext::Read},
               {"loan revoked", TNext::Revoke},
               {"moved back with nothing drawn", TNext::FollowBack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint32_t> a(kW * kH, kUntouched), b(kW * kH, kUntouched);
    TIndexedPicture kept;  // no place: whole draws are converted where the pixels are
    TPixelLoan loan;
    TBitmap bitmap(kW, kH);
    loan.Follow(bitmap, a.data(), kept);
    first.dib.DrawAt(bitmap.Canvas()->Handle(), 0, 0);
    ASSERT_EQ(a, first.Shown());
    loan.Follow(bitmap, b.data(), kept);
    EXPECT_EQ(b, std::vector<std::uint32_t>(kW * kH, kUntouched)) << "copied at the move";
    std::vector<std::uint32_t> want = first.Shown();
    switch (c.Next) {
      case TNext::WholeDraw:
        second.dib.DrawAt(bitmap.Canvas()->Handle(), 0, 0);
        want = second.Shown();
        EXPECT_EQ(b, want);
        break;
      case TNext::SmallDraw:
        small.dib.DrawAt(bitmap.Canvas()->Handle(), 5, 7);
        small.Over(want, 5, 7);
        EXPECT_EQ(b, want);
        break;
      case TNext::Read:
        EXPECT_EQ(std::vector<std::uint32_t>(bitmap.Pixels(), bitmap.Pixels() + kW * kH), want);
        break;
      case TNext::Revoke:
        loan.Revoke();
        EXPECT_EQ(std::vector<std::uint32_t>(bitmap.Pixels(), bitmap.Pixels() + kW * kH), want);
        break;
      case TNext::FollowBack:
        loan.Follow(bitmap, a.data(), kept);
        EXPECT_EQ(std::vector<std::uint32_t>(bitmap.Pixels(), bitmap.Pixels() + kW * kH), want);
        break;
    }
    EXPECT_EQ(a, first.Shown()) << "the image shown was drawn on";
  }
}

// The show's frames reach a recording as indices and colours, and are the
// very frames the window shows without it. The first frame is drawn before
// the window has taken the picture into its memory, so it comes as pixels.
TEST(IndexedPaint, TheShowsFramesReachTheRecordingAsTheWindowShowsThem) {
  constexpr std::int64_t kTicks = 40;
  auto run = [](bool Keep, std::vector<std::vector<std::uint32_t>>& Frames,
                std::int64_t& PixelPaints) {
    ResetShowToProgramStart();
    SetMidasOutput(TMidasOutput::Offline);
    THeadlessBackend backend;
    backend.TickLimit = kTicks;
    std::vector<std::uint8_t> place;
    if (Keep) {
      backend.IndexedPlace = [&] {
        place.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
        return place.data();
      };
      backend.OnIndexedPaint = [&](const TIndexedPicture& p, int w, int h, std::int64_t) {
        std::vector<std::uint32_t> f(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < f.size(); ++i) f[i] = p.Colors[p.Indices[i]];
        EXPECT_EQ(backend.Window(), f) << "the window, read, shows the frame";
        Frames.push_back(std::move(f));
      };
    }
    backend.OnPaint = [&](const std::uint32_t* px, int w, int h, std::int64_t tick) {
      if (tick == 0) return;
      ++PixelPaints;
      Frames.emplace_back(px, px + static_cast<std::size_t>(w) * h);
    };
    RunProgram(backend, OrbProgram);
  };
  std::vector<std::vector<std::uint32_t>> plain, kept;
  std::int64_t plainPixels = 0, keptPixels = 0;
  run(false, plain, plainPixels);
  run(true, kept, keptPixels);
  EXPECT_EQ(plainPixels, kTicks);
  EXPECT_EQ(keptPixels, 1);
  ASSERT_EQ(kept.size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(kept[k], plain[k]) << "frame " << k + 1;
}
}  // namespace
