// Where the programs look for the show's files: a table of where the files
// are, in temporary folders laid out as a build tree, an install and a
// moved install would be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/DataDir.h"
#include "show/StageScript.h"

namespace fs = std::filesystem;

namespace {
class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orb-datadir-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "here");
    home_ = fs::current_path();
    fs::current_path(root_ / "here");
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(root_);
  }
  // Puts the files named (a subset of "m" music, "e" end picture) in Dir
  // under the root; "E" makes the end picture a folder.
  void Put(const std::string& Dir, const std::string& Which) {
    const fs::path d = root_ / Dir;
    fs::create_directories(d);
    if (Which.find('m') != std::string::npos) std::ofstream(d / "orbtune.xm") << "x";
    if (Which.find('e') != std::string::npos) std::ofstream(d / kEndPictureFile) << "x";
    if (Which.find('E') != std::string::npos) fs::create_directories(d / kEndPictureFile);
  }
  std::string At(const std::string& Dir) const { return (root_ / Dir).lexically_normal().string(); }

  fs::path root_, home_;
};

TEST_F(DataDir, TheFirstFolderHoldingBothFilesIsChosen) {
  // The installed data of a program in Bin, as the build lays it out
  // (usr/games's in usr/share/games/orb; beside the program in the Windows
  // zip).
  auto installed = [](const std::string& Bin) {
    return (fs::path(Bin) / kDataFromProgram).lexically_normal().generic_string();
  };
  const std::string usr = installed("usr/games"), moved = installed("opt/orb-1.0/games"),
                    b = installed("b/games");
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // folder, which files
    bool Variable;  // ORB_DATA_DIR names "var"
    const char* Program;  // the program's folder under the root
    const char* Want;     // folder under the root; "." the current one; null: none
  } cases[] = {
      {"only the current folder", {{"here", "me"}}, false, "usr/games", "."},
      {"current folder before all others",
       {{"here", "me"}, {"var", "me"}, {usr, "me"}}, true, "usr/games", "."},
      {"current folder lacks the picture", {{"here", "m"}, {"var", "me"}}, true, "usr/games",
       "var"},
      {"the variable before the install", {{"var", "me"}, {usr, "me"}}, true,
       "usr/games", "var"},
      {"the variable's folder lacks the music", {{"var", "e"}, {usr, "me"}}, true,
       "usr/games", usr.c_str()},
      {"a moved install", {{moved, "me"}}, false, "opt/orb-1.0/games", moved.c_str()},
      {"the install before a build tree's data", {{b, "me"}, {"b/games/data", "me"}},
       false, "b/games", b.c_str()},
      {"a build tree", {{"build/data", "me"}}, false, "build", "build/data"},
      {"a folder named like the picture is no picture", {{"here", "mE"}, {"build/data", "me"}},
       false, "build", "build/data"},
      {"nowhere holds both", {{"here", "m"}, {"var", "e"}, {"build/data", "m"}}, true, "build",
       nullptr},
      {"the program's folder unknown", {{"build/data", "me"}}, false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::current_path(root_);  // no system removes the folder a process works in
    for (const fs::path& d : {root_ / "here", root_ / "var", root_ / "usr", root_ / "opt",
                              root_ / "b", root_ / "build"})
      fs::remove_all(d);
    fs::create_directories(root_ / "here");
    fs::current_path(root_ / "here");
    for (const auto& [dir, which] : c.Files) Put(dir, which);
    TDataPlaces places;
    if (c.Variable) places.Variable = At("var");
    if (*c.Program) places.Program = At(c.Program);
    const std::optional<std::string> got = ChooseDataDir(places);
    if (c.Want == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, std::string(c.Want) == "." ? "." : At(c.Want));
    }
  }
}

TEST_F(DataDir, AnOverrideIsTakenAsItStands) {
  Put("here", "me");
  TDataPlaces places;
  places.Program = At("build");
  EXPECT_EQ(ChooseDataDir(places, std::string("elsewhere")), "elsewhere");
  EXPECT_EQ(ChooseDataDir(places, std::nullopt), ".");
}

// Entering the folder chosen: the files open by their plain names after.
TEST_F(DataDir, EnteringTheFolderChosenMovesThere) {
  Put("data", "me");
  std::string error;
  ASSERT_TRUE(EnterDataDir(At("data"), error)) << error;
  EXPECT_TRUE(fs::exists("orbtune.xm"));
  EXPECT_FALSE(EnterDataDir(At("missing"), error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}
}  // namespace
