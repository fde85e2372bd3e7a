// The show's command line, the screen saver's on Windows, and the
// "--name=value" split both programs use.
#include <gtest/gtest.h>

#include <vector>

#include "shell/CommandLine.h"
#include "shell/OrbOptions.h"
#include "shell/SaverArgs.h"

namespace {
std::optional<TOrbOptions> Parse(std::vector<std::string> Args, std::string& Error) {
  Args.insert(Args.begin(), "orb");
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  return ParseOrbOptions(static_cast<int>(argv.size()), argv.data(), Error);
}

TEST(OrbOptions, EachFormGivesItsMode) {
  const struct {
    std::vector<std::string> Args;
    TDisplayMode Mode;
    int Scale;
    unsigned long Id;
    bool Help, Version;
  } cases[] = {
      {{}, TDisplayMode::Window, 1, 0, false, false},
      {{"--help"}, TDisplayMode::Window, 1, 0, true, false},
      {{"-h"}, TDisplayMode::Window, 1, 0, true, false},
      {{"--version"}, TDisplayMode::Window, 1, 0, false, true},
      {{"--scale", "2"}, TDisplayMode::Scaled, 2, 0, false, false},
      {{"--scale=8"}, TDisplayMode::Scaled, 8, 0, false, false},
      {{"--scale", "1"}, TDisplayMode::Scaled, 1, 0, false, false},
      {{"--scale=2", "--scale", "3"}, TDisplayMode::Scaled, 3, 0, false, false},
      {{"--fullscreen"}, TDisplayMode::Fullscreen, 1, 0, false, false},
      {{"--window-id", "0x1a00003"}, TDisplayMode::Foreign, 1, 0x1a00003, false, false},
      {{"--window-id=12345"}, TDisplayMode::Foreign, 1, 12345, false, false},
      {{"-window-id", "0x1a00003"}, TDisplayMode::Foreign, 1, 0x1a00003, false, false},
      {{"--window-id=1", "--window-id=2"}, TDisplayMode::Foreign, 1, 2, false, false},
      {{"--root"}, TDisplayMode::Foreign, 1, 0, false, false},
      {{"-root", "--sound"}, TDisplayMode::Foreign, 1, 0, false, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.Args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    const std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.Scale, c.Scale);
    EXPECT_EQ(o->Display.WindowId, c.Id);
    EXPECT_EQ(o->Help, c.Help);
    EXPECT_EQ(o->Version, c.Version);
    EXPECT_EQ(o->Display.Root, joined.find("root") != std::string::npos);
    EXPECT_EQ(o->Hosted(), c.Mode == TDisplayMode::Foreign);
    EXPECT_EQ(o->Sound, joined.find("--sound") != std::string::npos);
  }
}

TEST(OrbOptions, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> Args;
    const char* Said;
  } cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"show"}, "unknown argument \"show\""},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "from 1 to 8, not \"0\""},
      {{"--scale", "9"}, "not \"9\""},
      {{"--scale=2x"}, "not \"2x\""},
      {{"--scale="}, "not \"\""},
      {{"--scale", "-1"}, "not \"-1\""},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--window-id", "0"}, "not \"0\""},
      {{"--window-id", "0x"}, "not \"0x\""},
      {{"--window-id", "12ab"}, "not \"12ab\""},
      {{"--window-id", "0x100000000"}, "not \"0x100000000\""},
      {{"--scale", "2", "--fullscreen"}, "--fullscreen cannot be combined"},
      {{"--fullscreen", "--window-id=5"}, "--window-id cannot be combined"},
      {{"--root", "--scale", "2"}, "--scale cannot be combined"},
      {{"--root", "--window-id", "5"}, "--window-id cannot be combined with another window"},
      {{"-window-id", "5", "-root"}, "-root cannot be combined with another window"},
      {{"--root=1"}, "--root takes no value"},
      {{"--sound=on"}, "--sound takes no value"},
      {{"-window-id"}, "-window-id needs a value"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.Args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    EXPECT_FALSE(Parse(c.Args, error).has_value());
    EXPECT_NE(error.find(c.Said), std::string::npos) << error;
  }
}

TEST(OrbOptions, TheScreenSaversWindowIsTakenOnlyWithoutAMode) {
  const struct {
    std::vector<std::string> Args;
    const char* Variable;
    bool Ok;
    TDisplayMode Mode;
    unsigned long Id;
  } cases[] = {
      {{}, nullptr, true, TDisplayMode::Window, 0},
      {{}, "", true, TDisplayMode::Window, 0},
      {{}, "0x400007", true, TDisplayMode::Foreign, 0x400007},
      {{"--scale", "2"}, "0x400007", true, TDisplayMode::Scaled, 0},
      {{"--window-id", "9"}, "0x400007", true, TDisplayMode::Foreign, 9},
      {{}, "window", false, TDisplayMode::Window, 0},
      // xscreensaver runs its hacks with --root and the variable set.
      {{"--root"}, "0x400007", true, TDisplayMode::Foreign, 0x400007},
      {{"--root"}, nullptr, true, TDisplayMode::Foreign, 0},
      {{"--root"}, "window", false, TDisplayMode::Foreign, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Variable ? c.Variable : "(unset)");
    std::string error;
    std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(TakeScreensaverWindow(*o, c.Variable, error), c.Ok);
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.WindowId, c.Id);
    if (c.Ok) {
      EXPECT_EQ(o->Display.Root, c.Mode == TDisplayMode::Foreign && c.Id == 0);
    }
  }
}

// What Windows hands a screen saver, in each of the forms it uses.
TEST(SaverArgs, EachFormWindowsUsesGivesItsRun) {
  const struct {
    std::vector<std::string> Args;
    TSaverRun Run;
    unsigned long Window;
    const char* Said;  // for Bad
  } cases[] = {
      {{}, TSaverRun::Configure, 0, nullptr},
      {{"/s"}, TSaverRun::Show, 0, nullptr},
      {{"/S"}, TSaverRun::Show, 0, nullptr},
      {{"-s"}, TSaverRun::Show, 0, nullptr},
      {{"/p", "1234"}, TSaverRun::Preview, 1234, nullptr},
      {{"/p:1234"}, TSaverRun::Preview, 1234, nullptr},
      {{"/P", "0x4d2"}, TSaverRun::Preview, 1234, nullptr},
      {{"/c"}, TSaverRun::Configure, 0, nullptr},
      {{"/c:5678"}, TSaverRun::Configure, 5678, nullptr},
      {{"/c", "5678"}, TSaverRun::Configure, 5678, nullptr},
      {{"/p"}, TSaverRun::Bad, 0, "/p needs the handle"},
      {{"/p", "window"}, TSaverRun::Bad, 0, "/p takes a window handle, not \"window\""},
      {{"/p:"}, TSaverRun::Bad, 0, "not \"\""},
      {{"/s:12"}, TSaverRun::Bad, 0, "/s takes no window"},
      {{"/s", "12"}, TSaverRun::Bad, 0, "unknown argument \"12\""},
      {{"/a"}, TSaverRun::Bad, 0, "unknown argument \"/a\""},
      {{"/save"}, TSaverRun::Bad, 0, "unknown argument \"/save\""},
      {{"s"}, TSaverRun::Bad, 0, "unknown argument \"s\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Args;
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    args.insert(args.begin(), "orb.scr");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const TSaverArgs got = ParseSaverArgs(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(got.Run, c.Run) << got.Error;
    EXPECT_EQ(got.Window, c.Window);
    if (c.Said != nullptr) {
      EXPECT_NE(got.Error.find(c.Said), std::string::npos) << got.Error;
    }
  }
}

TEST(CommandLine, OnlyLongOptionsSplitAtTheirFirstEquals) {
  const struct {
    const char* Arg;
    const char* Name;
    const char* Value;  // null: none
  } cases[] = {
      {"--raw=-", "--raw", "-"},
      {"--dir=a=b", "--dir", "a=b"},
      {"--dir=", "--dir", ""},
      {"--raw", "--raw", nullptr},
      {"-", "-", nullptr},
      {"--", "--", nullptr},
      {"--=x", "--=x", nullptr},
      {"a=b", "a=b", nullptr},
      {"-x=1", "-x=1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arg);
    const TOption o = SplitOption(c.Arg);
    EXPECT_EQ(o.Name, c.Name);
    EXPECT_EQ(o.Value.has_value(), c.Value != nullptr);
    if (c.Value != nullptr && o.Value) {
      EXPECT_EQ(*o.Value, c.Value);
    }
  }
}
}  // namespace
