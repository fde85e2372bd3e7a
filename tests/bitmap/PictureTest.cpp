// A picture keeps its graphic when a load fails, and the show goes on
// drawing into it after the closing picture could not be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/bitmap/BmpWriter.h"
#include "shell/Unit1.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"
#include "shell/Program.h"
#include "tests/TestDirs.h"
#include "show/StageScript.h"

namespace {
std::filesystem::path FreshDir(const std::string& name) {
  return FreshTestDir("orb-picture", name);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 2 by 2 at 24 bits: red, green on top, blue, white below.
std::vector<std::uint8_t> SmallPicture() {
  BmpForm f;
  f.width = 2;
  f.height = -2;
  f.pixels = PackRows({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2, 2, 24, true);
  return WriteBmp(f);
}

TEST(Picture, AFailedLoadKeepsTheGraphicAndAGoodOneReplacesIt) {
  const auto dir = FreshDir("load");
  auto truncated = SmallPicture();
  truncated.pop_back();
  WriteFile(dir / "cut.bmp", truncated);
  WriteFile(dir / "good.bmp", SmallPicture());

  TPicture picture;
  picture.SetGraphic(std::make_unique<TBitmap>(3, 1));
  TBitmap* before = picture.Graphic();
  before->Pixels()[2] = 0x123456;
  for (const char* bad : {"cut.bmp", "missing.bmp"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(picture.LoadFromFile((dir / bad).string()), Exception);
    ASSERT_EQ(picture.Graphic(), before);
    EXPECT_EQ(before->Width(), 3);
    EXPECT_EQ(before->Pixels()[2], 0x123456u);
  }
  picture.LoadFromFile((dir / "good.bmp").string());
  ASSERT_NE(picture.Graphic(), nullptr);
  ASSERT_EQ(picture.Graphic()->Width(), 2);
  ASSERT_EQ(picture.Graphic()->Height(), 2);
  const std::uint32_t* p = picture.Graphic()->Pixels();
  EXPECT_EQ(std::vector<std::uint32_t>(p, p + 4),
            (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  std::filesystem::remove_all(dir);
}

// The show at stage 16 meets a closing picture cut short: the report names
// it, and the frames after it are still drawn into the image's own bitmap.
TEST(Picture, TheShowKeepsDrawingAfterTheClosingPictureFails) {
  constexpr std::int64_t kLastStage = kClosingTick;
  const auto dir = FreshDir("show");
  auto truncated = SmallPicture();
  truncated.resize(truncated.size() - 3);
  WriteFile(dir / kEndPictureFile, truncated);

  THeadlessBackend backend;
  backend.TickLimit = kLastStage + 1;
  std::vector<std::string> reports;
  backend.OnErrorReport = [&](const std::string&, const std::string& text) { reports.push_back(text); };
  // The form and its bitmap are gone once the program ends: look during
  // the ticks.
  TBitmap* before = nullptr;
  TBitmap* after = nullptr;
  std::vector<std::uint32_t> afterPixels;
  backend.OnTickEnd = [&](std::int64_t tick) {
    TBitmap* g = Form1->Image1->Picture()->Graphic();
    if (tick == kLastStage - 1) before = g;
    if (tick == kLastStage + 1) {
      after = g;
      ASSERT_EQ(g->Width(), 640);
      ASSERT_EQ(g->Height(), 480);
      afterPixels.assign(g->Pixels(), g->Pixels() + 640 * 480);
    }
  };
  std::vector<std::uint32_t> lastPaint;
  backend.OnPaint = [&](const std::uint32_t* p, int w, int h, std::int64_t tick) {
    if (tick == kLastStage + 1) lastPaint.assign(p, p + w * h);
  };
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const int exitCode = RunProgram(backend, OrbProgram);
  std::filesystem::current_path(home);

  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(reports, std::vector<std::string>{std::string("Cannot open file \"") + kEndPictureFile +
                                              "\": truncated pixel data"});
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(after, before);
  ASSERT_EQ(lastPaint.size(), 640u * 480u);
  EXPECT_EQ(lastPaint, afterPixels);
  std::filesystem::remove_all(dir);
}
}  // namespace
