// The zip as a Windows user gets it: one folder named as the zip, holding
// the programs, the screen saver, the data and a README, nothing else;
// unpacked anywhere, its capture tool finds the data beside itself, needs
// no DLL beyond the system's, and records the very sound the build's own
// does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/live/XServer.h"
#include "show/StageScript.h"

namespace {
namespace fs = std::filesystem;

std::string Need(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

// Runs Argv in Dir; its exit code, or -1.
int ExitCodeOf(const std::vector<std::string>& Argv, const std::string& Dir,
               const std::string& Log) {
  TChild child;
  if (!child.Spawn(Argv, Dir, {}, Log)) return -1;
  return child.Wait(120).value_or(-1);
}

class WindowsZip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(WindowsZip, HoldsWhatItShouldAndItsCaptureRecordsTheBuildsSound) {
  const std::string into = dir_ + "/unzipped", work = dir_ + "/work", log = dir_ + "/log";
  fs::create_directories(into);
  fs::create_directories(work);
  ASSERT_EQ(ExitCodeOf({Need("ORB_CMAKE"), "-E", "tar", "xf", Need("ORB_ZIP")}, into, log), 0)
      << ReadFile(log);
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(into)) top.insert(e.path().filename().string());
  const std::string folder = fs::path(Need("ORB_ZIP")).stem().string();
  ASSERT_EQ(top, std::set<std::string>{folder}) << "the zip does not hold one folder of its name";
  const std::string unpacked = into + "/" + folder;
  ASSERT_TRUE(fs::is_directory(unpacked));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(unpacked))
    names.insert(e.path().filename().string());
  const std::set<std::string> expected = {
      "orb.exe",
      "orb-capture.exe",
      "orb.scr",
      "orbtune.xm",
      kEndPictureFile,
      "README.txt",
  };
  EXPECT_EQ(names, expected);
  for (const char* file : {"orbtune.xm", kEndPictureFile})
    EXPECT_TRUE(ReadFile(unpacked + "/" + file) == ReadFile(Need("ORB_DATA") + "/" + file))
        << file << " is not the build's";
  const std::string readme = ReadFile(unpacked + "/README.txt");
  EXPECT_NE(readme.find("orb.exe"), std::string::npos);
  EXPECT_NE(readme.find(folder), std::string::npos) << "the README does not name the folder";
  EXPECT_NE(readme.find("\r\n"), std::string::npos) << "Notepad's line ends";

  // From a folder of its own, with nothing beside it but the zip's files.
  const std::string wine = Need("ORB_WINE"), prefix = Need("ORB_WINE_PREFIX");
  const std::vector<std::vector<std::string>> runs = {
      {wine, prefix, unpacked + "/orb-capture.exe", "--wav", "zip.wav"},
      {wine, prefix, Need("ORB_CAPTURE_EXE"), "--dir", Need("ORB_DATA"), "--wav", "build.wav"}};
  for (const auto& argv : runs)
    ASSERT_EQ(ExitCodeOf(argv, work, log), 0) << argv[2] << " said:\n" << ReadFile(log);
  const std::string zipped = ReadFile(work + "/zip.wav");
  EXPECT_GT(zipped.size(), 44u);
  EXPECT_TRUE(zipped == ReadFile(work + "/build.wav")) << "the zip's capture records other sound";
}
}  // namespace
