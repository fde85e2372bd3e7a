// A bitmap whose pixels live in lent memory for a while: drawing lands
// there, and the pixels come home intact however the loan ends.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/PixelLoan.h"

namespace {
constexpr int kW = 8, kH = 4, kCount = kW * kH;

void Paint(TBitmap& b, std::uint32_t seed) {
  std::uint32_t* p = b.Canvas()->Handle()->Pixels;  // where drawing goes
  for (int i = 0; i < kCount; ++i) p[i] = seed + static_cast<std::uint32_t>(i);
}

std::vector<std::uint32_t> Read(const TBitmap& b) { return {b.Pixels(), b.Pixels() + kCount}; }

std::vector<std::uint32_t> Painted(std::uint32_t seed) {
  TBitmap b(kW, kH);
  Paint(b, seed);
  return Read(b);
}

TEST(PixelLoan, DrawingLandsInTheLentMemoryAndComesHomeOnRevoke) {
  TBitmap bitmap(kW, kH);
  Paint(bitmap, 100);
  std::vector<std::uint32_t> window(kCount, 0xDEAD);
  TPixelLoan loan;
  loan.Lend(bitmap, window.data());
  EXPECT_TRUE(loan.Holds(bitmap));
  EXPECT_EQ(bitmap.Pixels(), window.data());
  EXPECT_EQ(window, Painted(100)) << "the pixels moved in with the loan";

  Paint(bitmap, 500);
  EXPECT_EQ(window, Painted(500)) << "drawing on the canvas draws in the window";

  loan.Revoke();
  EXPECT_FALSE(loan.Holds(bitmap));
  EXPECT_NE(bitmap.Pixels(), window.data());
  EXPECT_EQ(Read(bitmap), Painted(500));
  Paint(bitmap, 900);
  EXPECT_EQ(window, Painted(500)) << "the window is left alone once revoked";
}

// Each way a loan can end, with the other party still there or not.
TEST(PixelLoan, EveryEndLeavesBothSidesSound) {
  struct {
    const char* Name;
    bool BitmapGoesFirst, LoanDestroyed, LentOnward;
  } const cases[] = {
      {"bitmap destroyed, then revoked", true, false, false},
      {"bitmap destroyed, then loan destroyed", true, true, false},
      {"loan destroyed while lent", false, true, false},
      {"loan lent to another bitmap", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint32_t> window(kCount, 0);
    auto loan = std::make_unique<TPixelLoan>();
    auto bitmap = std::make_unique<TBitmap>(kW, kH);
    Paint(*bitmap, 7);
    loan->Lend(*bitmap, window.data());
    Paint(*bitmap, 40);
    if (c.BitmapGoesFirst) {
      bitmap.reset();
      if (c.LoanDestroyed)
        loan.reset();
      else
        loan->Revoke();  // nothing left to move back: must not touch the bitmap
      EXPECT_EQ(window, Painted(40));
      continue;
    }
    TBitmap other(kW, kH);
    if (c.LentOnward) {
      loan->Lend(other, window.data());
      EXPECT_FALSE(loan->Holds(*bitmap));
      EXPECT_TRUE(loan->Holds(other));
    } else {
      loan.reset();
    }
    EXPECT_NE(bitmap->Pixels(), window.data());
    EXPECT_EQ(Read(*bitmap), Painted(40)) << "the first bitmap took its pixels home";
  }
}

// A bitmap lent by a second loan leaves the first one.
TEST(PixelLoan, ABitmapIsOnOneLoanAtATime) {
  TBitmap bitmap(kW, kH);
  Paint(bitmap, 3);
  std::vector<std::uint32_t> first(kCount), second(kCount);
  TPixelLoan a, b;
  a.Lend(bitmap, first.data());
  b.Lend(bitmap, second.data());
  EXPECT_FALSE(a.Holds(bitmap));
  EXPECT_TRUE(b.Holds(bitmap));
  EXPECT_EQ(bitmap.Pixels(), second.data());
  EXPECT_EQ(second, Painted(3));
  a.Revoke();  // a no longer has it: nothing moves
  EXPECT_EQ(bitmap.Pixels(), second.data());
}
}  // namespace
