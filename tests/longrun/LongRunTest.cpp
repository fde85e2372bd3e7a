#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator, from its run-time library; GCC ships no header
// for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "tests/core/ShowFixture.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "show/StageScript.h"

namespace {

// The bytes the program holds on the heap. Under AddressSanitizer malloc is
// its own and mallinfo2 reads 0, so its allocator is asked instead; Windows'
// C library has no mallinfo2, but walks its heap.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
  std::size_t used = 0;
  _HEAPINFO block{};
  while (_heapwalk(&block) == _HEAPOK)
    if (block._useflag == _USEDENTRY) used += block._size;
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

// With no closing picture the show never ends: four times round the stage
// counter it must keep making frames and hold its memory steady.
TEST(LongRun, AThousandStageCallsWithoutAClosingPicture) {
  constexpr int kCalls = 1000;
  ShowRun run;
  run.dir = FreshDir("longrun");
  run.tickLimit = StageTick(kCalls);
  std::int64_t frames = 0;
  std::size_t heapEarly = 0, heapLate = 0;
  run.onPaint = [&](const std::uint32_t*, std::int64_t tick) { frames += tick > 0; };
  run.onTickEnd = [&](std::int64_t tick) {
    if (tick == StageTick(300)) heapEarly = HeapInUse();  // after the second failed end
    if (tick == StageTick(kCalls)) heapLate = HeapInUse();  // after two more
  };
  run.Run();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ticks, StageTick(kCalls));
  // The closing picture is tried at calls 16, 272, 528 and 784.
  EXPECT_EQ(run.errorReports.size(), 4u);
  EXPECT_EQ(frames, run.ticks - 4);
  EXPECT_EQ(StageNo, kCalls % 256);
  // Allow for the fixture's own list of the reports; the show adds nothing.
  ASSERT_NE(heapEarly, 0u) << "the heap cannot be measured here";
  EXPECT_LE(heapLate, heapEarly + 1024) << heapEarly << " -> " << heapLate;
}

TEST(LongRun, RepeatedWholeShowsLeaveNothingBehind) {
  const std::string dir = FreshDir("repeat");
  WriteSolidBmp(dir + "/" + kEndPictureFile, 640, 480, 1, 2, 3);
  std::size_t heapAfterFirst = 0;
  constexpr int kRuns = 100;
  for (int n = 0; n < kRuns; ++n) {
    ShowRun run;
    run.dir = dir;
    run.Run();
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.ticks, kClosingTick);
    ASSERT_TRUE(run.errorReports.empty());
    if (n == 0) heapAfterFirst = HeapInUse();
  }
  ASSERT_NE(heapAfterFirst, 0u) << "the heap cannot be measured here";
  EXPECT_LE(HeapInUse(), heapAfterFirst + 1024);
}
}  // namespace
