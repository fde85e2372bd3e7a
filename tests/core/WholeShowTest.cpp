#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/core/KnownFrames.h"
#include "tests/core/ShowFixture.h"
#include "geometry/Morph.h"
#include "raster/FrameBuffers.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "platform/vcl/Graphics.h"
#include "show/StageScript.h"

namespace {
// FrameDigest of a painted frame as rgb24, as the known frames keep it.
std::uint64_t PictureDigest(const std::uint32_t* Pixels) {
  std::vector<std::uint8_t> bytes(kFrameWidth * kFrameHeight * 3);
  for (int k = 0; k < kFrameWidth * kFrameHeight; ++k) {
    bytes[3 * k] = static_cast<std::uint8_t>(Pixels[k] >> 16);
    bytes[3 * k + 1] = static_cast<std::uint8_t>(Pixels[k] >> 8);
    bytes[3 * k + 2] = static_cast<std::uint8_t>(Pixels[k]);
  }
  return FrameDigest(bytes.data(), bytes.size());
}

TEST(WholeShow, StagesComeOnTheirTicksAndTheShowEndsAtSixteen) {
  const std::string dir = FreshDir("whole");
  WriteSolidBmp(dir + "/" + kEndPictureFile, 320, 200, 200, 10, 20);

  ShowRun run;
  run.dir = dir;
  std::map<int, std::int64_t> stageTicks;
  std::map<std::int64_t, std::int32_t> weights;
  TPointGrid tick1B, tick64A;
  run.onTickEnd = [&](std::int64_t tick) {
    if (!stageTicks.count(StageNo)) stageTicks[StageNo] = tick;
    weights[tick] = MorphWeight;
    if (tick == 1) tick1B = MorphB;
    if (tick == 64) tick64A = MorphA;
  };
  std::vector<std::int64_t> paintTicks;
  std::vector<std::uint32_t> closing;
  run.onPaint = [&](const std::uint32_t* p, std::int64_t tick) {
    paintTicks.push_back(tick);
    if (tick == kClosingTick) closing.assign(p, p + 640 * 480);
  };
  run.Run();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.errorReports.empty());
  EXPECT_EQ(run.ticks, kClosingTick);
  EXPECT_EQ(StageTick(1), 63);
  EXPECT_EQ(StageTick(3), 191);
  EXPECT_EQ(kClosingTick, 1023);
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(stageTicks[n], StageTick(n)) << "stage " << n;
  EXPECT_EQ(StageNo, 16);

  // The weight turns at each end and the tick after a turn blends at the
  // clamped value.
  EXPECT_EQ(weights[62], 252);
  EXPECT_EQ(weights[63], 255);
  EXPECT_EQ(weights[64], 251);
  EXPECT_EQ(weights[127], 0);
  EXPECT_EQ(weights[128], 4);
  EXPECT_EQ(tick1B[GridIndex(14, 14)], (TPoint3D{458, 458, 249}));  // weight 4
  TPointGrid sphere, atTop;
  MakeSphere(sphere);
  MorphGrid(255, sphere, sphere, atTop);
  EXPECT_EQ(tick64A, atTop);

  // One paint when shown, one per frame, and the closing picture at 1023.
  ASSERT_EQ(paintTicks.size(), static_cast<std::size_t>(kClosingTick + 1));
  for (std::int64_t k = 0; k <= kClosingTick; ++k) ASSERT_EQ(paintTicks[k], k);
  ASSERT_EQ(closing.size(), 640u * 480u);
  EXPECT_EQ(closing[0], 0xC80A14u);                    // the picture
  EXPECT_EQ(closing[199 * 640 + 319], 0xC80A14u);      // its bottom-right pixel
  EXPECT_EQ(closing[199 * 640 + 320], clBtnFace);      // right of it
  EXPECT_EQ(closing[200 * 640], clBtnFace);            // below it
  EXPECT_EQ(closing[479 * 640 + 639], clBtnFace);
}

TEST(WholeShow, BeforeTheFirstTickTheWindowShowsTheBackground) {
  ShowRun run;
  run.dir = FreshDir("first");
  run.tickLimit = 1;
  std::vector<std::uint32_t> shown;
  run.onPaint = [&](const std::uint32_t* p, std::int64_t tick) {
    if (tick == 0) shown.assign(p, p + 640 * 480);
  };
  run.Run();
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(shown.size(), 640u * 480u);
  for (std::uint32_t px : shown) ASSERT_EQ(px, clBtnFace);
}

// Every frame of the show up to the closing picture against the known ones
// (tests/core/KnownFrames.h says how they are made again): the first tick
// whose frame differs is named, with what differs in it. The shapes are
// worked in long double and cut to whole pixels: x86-64's 80-bit format and
// aarch64's 128-bit one give the very same frames.
TEST(WholeShow, EveryFrameIsTheKnownOne) {
  ShowRun run;
  run.dir = FreshDir("known-frames");  // no data: no music, no closing picture
  run.tickLimit = kKnownTicks;
  std::vector<TKnownFrame> seen(kKnownTicks + 1, TKnownFrame{});
  run.onPaint = [&](const std::uint32_t* p, std::int64_t tick) {
    seen.at(tick).Picture = PictureDigest(p);
  };
  run.onTickEnd = [&](std::int64_t tick) {
    TKnownFrame& frame = seen.at(tick);
    std::uint8_t colours[3 * 256];
    for (int c = 0; c < 256; ++c) {
      colours[3 * c] = ScreenDIB->ColorTable[c].rgbRed;
      colours[3 * c + 1] = ScreenDIB->ColorTable[c].rgbGreen;
      colours[3 * c + 2] = ScreenDIB->ColorTable[c].rgbBlue;
    }
    frame.Palette = static_cast<std::uint32_t>(FrameDigest(colours, sizeof colours));
    std::vector<std::uint8_t> indices(kFrameWidth * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y)
      std::copy(ScreenDIB->Rows[y], ScreenDIB->Rows[y] + kFrameWidth,
                indices.begin() + y * kFrameWidth);
    frame.Indices = static_cast<std::uint32_t>(FrameDigest(indices.data(), indices.size()));
    frame.Lit = static_cast<std::uint32_t>(
        indices.size() - static_cast<std::size_t>(std::count(indices.begin(), indices.end(), 0)));
  };
  run.Run();
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.ticks, kKnownTicks);

  if (const char* table = std::getenv("ORB_WRITE_KNOWN_FRAMES")) {
    std::ofstream out(table, std::ios::binary);
    out << "// Made by WholeShow.EveryFrameIsTheKnownOne; see KnownFrames.h.\n";
    for (int tick = 1; tick <= kKnownTicks; ++tick) out << KnownFrameRow(seen[tick]) << "\n";
    ASSERT_TRUE(out.flush()) << table;
    GTEST_SKIP() << "wrote the frames of this run into " << table;
  }
  for (int tick = 1; tick <= kKnownTicks; ++tick) {
    const TKnownFrame& got = seen[tick];
    const TKnownFrame& known = kKnownFrames[tick - 1];
    if (got.Picture == known.Picture && got.Palette == known.Palette &&
        got.Indices == known.Indices)
      continue;
    std::string what;
    if (got.Palette != known.Palette) what = "the palette";
    if (got.Indices != known.Indices) {
      what += std::string(what.empty() ? "" : " and ") + "the colour indices (" +
              std::to_string(got.Lit) + " pixels lit, the known frame " +
              std::to_string(known.Lit) + ")";
    }
    if (what.empty()) what = "the picture alone, drawn from the known palette and indices";
    int after = 0;
    for (int later = tick + 1; later <= kKnownTicks; ++later)
      after += seen[later].Picture != kKnownFrames[later - 1].Picture;
    ADD_FAILURE() << "the frame of tick " << tick << " is not the known one: it differs in " << what
                  << "; " << after << " of the " << kKnownTicks - tick
                  << " frames after it differ too";
    break;
  }
}

// Played again from the program-start state after its closing picture, as
// a screen saver plays it over and over, the show draws every frame of its
// first run once more: nothing the first run left behind reaches the second.
TEST(WholeShow, PlayedAgainItDrawsEveryKnownFrameOnceMore) {
  ShowRun run;
  run.dir = FreshDir("again");
  WriteSolidBmp(run.dir + "/" + kEndPictureFile, 640, 480, 200, 10, 20);  // the first run ends
  run.runs = 2;
  run.tickLimit = kKnownTicks;
  std::vector<std::uint64_t> second(kKnownTicks + 1, 0);
  run.onPaint = [&](const std::uint32_t* p, std::int64_t tick) {
    if (run.run == 2) second.at(tick) = PictureDigest(p);
  };
  run.Run();
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.run, 2) << "the first run did not end by itself";
  ASSERT_EQ(run.ticks, kKnownTicks);
  for (int tick = 1; tick <= kKnownTicks; ++tick)
    if (second[tick] != kKnownFrames[tick - 1].Picture) {
      ADD_FAILURE() << "tick " << tick << " of the second run is not the known frame";
      break;
    }
}

// Whatever stops the closing picture, the show reports it and goes on with
// the last stage's values until the counter wraps round to stage 1.
TEST(WholeShow, AClosingPictureThatCannotBeReadIsReportedAndTheShowGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> make;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}},
      {"garbage",
       [](const std::string& d) { std::ofstream(d + "/" + kEndPictureFile) << "not a bitmap at all"; }},
      {"directory",
       [](const std::string& d) { std::filesystem::create_directory(d + "/" + kEndPictureFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRun run;
    run.dir = FreshDir(std::string("bad-") + c.name);
    c.make(run.dir);
    const std::int64_t call257 = StageTick(257);
    run.tickLimit = call257;
    std::int64_t paints = 0, stage1Again = -1;
    std::int32_t weightAfterFailure = -1;
    TPointGrid shapeA0AfterFailure{{{1, 1, 1}}};
    run.onPaint = [&](const std::uint32_t*, std::int64_t tick) { paints += tick > 0; };
    run.onTickEnd = [&](std::int64_t tick) {
      if (tick == kClosingTick) weightAfterFailure = MorphWeight;
      if (tick == 1024) shapeA0AfterFailure = ShapeA0;
      if (stage1Again < 0 && tick > kClosingTick && StageNo == 1) stage1Again = tick;
    };
    run.Run();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.ticks, call257);
    ASSERT_EQ(run.errorReports.size(), 1u);
    EXPECT_NE(run.errorReports[0].find(std::string("\"") + kEndPictureFile + "\""),
              std::string::npos)
        << run.errorReports[0];
    // Every tick made a frame except the one whose stage call failed.
    EXPECT_EQ(paints, call257 - 1);
    EXPECT_EQ(weightAfterFailure, 0);
    EXPECT_EQ(stage1Again, call257);
    EXPECT_EQ(MorphWeight, 255);
    EXPECT_EQ(shapeA0AfterFailure, TPointGrid{});  // the collapsed grid of stage 15
  }
}
}  // namespace
