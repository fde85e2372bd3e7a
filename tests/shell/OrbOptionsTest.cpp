// The show's command line, and the "--name=value" split both programs use.
#include <gtest/gtest.h>

#include <vector>

#include "shell/CommandLine.h"
#include "shell/OrbOptions.h"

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
      {{"--display"}, "--display needs a value"},
      {{"--display", "-1"}, "from 0 to 63, not \"-1\""},
      {{"--display=64"}, "not \"64\""},
      {{"--display", "one"}, "not \"one\""},
      {{"--display", "1", "--window-id", "5"}, "--display cannot be combined with --window-id"},
      {{"--fit=yes"}, "--fit takes no value"},
      {{"--scale", "2", "--fit"}, "--fit cannot be combined"},
      {{"--fit", "--window-id", "5"}, "--fit cannot be combined"},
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

// The monitor goes with every mode that makes a window of its own; --fit
// fills a screen, with --fullscreen or alone.
TEST(OrbOptions, TheMonitorAndTheFitGoWithTheModes) {
  const struct {
    std::vector<std::string> Args;
    TDisplayMode Mode;
    int Monitor;
    bool Fit;
  } cases[] = {
      {{}, TDisplayMode::Window, -1, false},
      {{"--display", "1"}, TDisplayMode::Window, 1, false},
      {{"--display=0", "--scale", "2"}, TDisplayMode::Scaled, 0, false},
      {{"--fullscreen", "--display", "2"}, TDisplayMode::Fullscreen, 2, false},
      {{"--fullscreen", "--fit"}, TDisplayMode::Fullscreen, -1, true},
      {{"--fit", "--fullscreen"}, TDisplayMode::Fullscreen, -1, true},
      {{"--fit"}, TDisplayMode::Fullscreen, -1, true},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.Args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    const std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.Monitor, c.Monitor);
    EXPECT_EQ(o->Display.Fit, c.Fit);
    EXPECT_EQ(o->ModeGiven, c.Mode != TDisplayMode::Window);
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Variable ? c.Variable : "(unset)");
    std::string error;
    std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(TakeScreensaverWindow(*o, c.Variable, error), c.Ok);
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.WindowId, c.Id);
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
