// The show's command line and its help, and the screen saver's on Windows.
#include <gtest/gtest.h>

#include <vector>

#include "shell/OrbOptions.h"
#include "shell/SaverArgs.h"

namespace {
// As on POSIX, wherever the tests run: the screen saver's X forms are there.
std::optional<TOrbOptions> Parse(std::vector<std::string> Args, std::string& Error,
                                 TSystem System = TSystem::Posix) {
  // The parser expects the program's name at index 0, as main gets it. Args is a copy of the
  // caller's vector, so this insertion leaves the test's table as it was.
  Args.insert(Args.begin(), "orb");
  std::vector<char*> argv;
  // These pointers lead into the strings of Args, so Args must not grow or shrink from here until
  // the parse is over; that is why the name goes in first.
  for (std::string& a : Args) argv.push_back(a.data());
  return ParseOrbOptions(static_cast<int>(argv.size()), argv.data(), Error, System);
}

// A case's command line as a trace names it.
std::string Joined(const std::vector<std::string>& Args) {
  // A space follows each argument, the last one too, and no arguments give an empty string.
  // EachFormGivesItsMode also searches this text to work out what it expects.
  std::string joined;
  for (const std::string& a : Args) joined += a + " ";
  return joined;
}

// Runs a table of accepted command lines through Parse and compares the options that come out.
// Besides the plain forms, the rows fix that long names may be shortened ("--sc 2" is scale 2),
// that a repeated option takes its last value ("--scale=2 --scale 3" gives 3), and that a version
// request is granted although an unknown option follows it.
TEST(OrbOptions, EachFormGivesItsMode) {
  const struct {
    std::vector<std::string> Args;
    TDisplayMode Mode;
    // Scale is 1 and Id is 0 in the rows that give no such value, so these columns also fix the
    // defaults.
    int Scale;
    unsigned long Id;
    bool Help, Version;
  } cases[] = {
      {{}, TDisplayMode::Window, 1, 0, false, false},
      {{"--help"}, TDisplayMode::Window, 1, 0, true, false},
      {{"-h"}, TDisplayMode::Window, 1, 0, true, false},
      {{"--version"}, TDisplayMode::Window, 1, 0, false, true},
      {{"-V"}, TDisplayMode::Window, 1, 0, false, true},
      {{"--vers", "--bogus"}, TDisplayMode::Window, 1, 0, false, true},
      {{"--sc", "2"}, TDisplayMode::Scaled, 2, 0, false, false},
      {{"--full", "--"}, TDisplayMode::Fullscreen, 1, 0, false, false},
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
    // Kept in a variable because two expectations below read it, besides the trace.
    const std::string joined = Joined(c.Args);
    SCOPED_TRACE(joined);
    std::string error;
    const std::optional<TOrbOptions> o = Parse(c.Args, error);
    // An assertion, not an expectation: the lines below dereference o, which must not happen when
    // the parse was refused.
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.Scale, c.Scale);
    EXPECT_EQ(o->Display.WindowId, c.Id);
    EXPECT_EQ(o->Help, c.Help);
    EXPECT_EQ(o->Version, c.Version);
    // Root and Sound have no column of their own: the expected value comes from the command line's
    // text. "root" matches both "-root" and "--root", so a new row with that word anywhere else in
    // its arguments would wrongly expect Root to be set.
    EXPECT_EQ(o->Display.Root, joined.find("root") != std::string::npos);
    EXPECT_EQ(o->Hosted(), c.Mode == TDisplayMode::Foreign);
    EXPECT_EQ(o->Sound, joined.find("--sound") != std::string::npos);
  }
}

// Checks that a refused command line yields no options and an error naming the culprit. The rows
// fix the limits from outside: 0 and 9 for the scale, -1 and 64 for the display, 0 and 0x100000000
// (one past 32 bits) for a window. When two modes clash, the later one is named, whereas --display
// and --fit are named wherever they stand. After "--", even "--scale=2" is a plain argument.
TEST(OrbOptions, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> Args;
    // A part of the message is enough, so a row can quote just the words it is about.
    const char* Said;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"show"}, "unexpected argument \"show\""},
      {{"--", "--scale=2"}, "unexpected argument \"--scale=2\""},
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
      {{"--display"}, "--display needs a value"},
      {{"--display", "-1"}, "from 0 to 63, not \"-1\""},
      {{"--display=64"}, "not \"64\""},
      {{"--display", "one"}, "not \"one\""},
      {{"--display", "1", "--window-id", "5"}, "--display cannot be combined with --window-id"},
      {{"--fit=yes"}, "--fit takes no value"},
      {{"--scale", "2", "--fit"}, "--fit cannot be combined"},
      {{"--fit", "--window-id", "5"}, "--fit cannot be combined"},
      {{"-root", "--display", "1"}, "--display cannot be combined with -root"},
      {{"--root", "--fit"}, "--fit cannot be combined"},
      {{"-ro"}, "unknown option \"-r\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.Args));
    // Declared inside the loop so that a message left by one row cannot satisfy the search of the
    // next.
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
    // -1 stands for no --display given; 0 is a real monitor number, as the "--display=0" row
    // shows.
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
    SCOPED_TRACE(Joined(c.Args));
    std::string error;
    const std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.Monitor, c.Monitor);
    EXPECT_EQ(o->Display.Fit, c.Fit);
    // Choosing a monitor does not count as choosing a mode: "--display 1" leaves ModeGiven false,
    // while --fit alone sets it, because it brings fullscreen with it.
    EXPECT_EQ(o->ModeGiven, c.Mode != TDisplayMode::Window);
  }
}

// Parses the command line first, then offers the variable's text to TakeScreensaverWindow. A mode
// with a window of its own wins over the variable: "--window-id 9" stays 9 although the variable
// says 0x400007. --root gives way to it, since it names no particular window.
TEST(OrbOptions, TheScreenSaversWindowIsTakenOnlyWithoutAMode) {
  const struct {
    std::vector<std::string> Args;
    // Null stands for a variable that is not set; the empty text must have the same effect.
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
    // Not const, because TakeScreensaverWindow changes these options in place.
    std::optional<TOrbOptions> o = Parse(c.Args, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(TakeScreensaverWindow(*o, c.Variable, error), c.Ok);
    // Mode and id are compared after a failure as well: with the variable at "window", both must
    // still be what the command line gave.
    EXPECT_EQ(o->Display.Mode, c.Mode);
    EXPECT_EQ(o->Display.WindowId, c.Id);
    if (c.Ok) {
      // Root survives only while no window id is known. "--root" alone keeps it, but "--root" with
      // 0x400007 must end with Root false and the id set.
      EXPECT_EQ(o->Display.Root, c.Mode == TDisplayMode::Foreign && c.Id == 0);
    }
  }
}

// What Windows hands a screen saver, in each of the forms it uses.
TEST(SaverArgs, EachFormWindowsUsesGivesItsRun) {
  // The rows fix that a letter may be in either case, that "-s" works like "/s", and that a handle
  // may follow as its own argument or after a colon, in decimal or hex: 0x4d2 is 1234. No argument
  // at all means Configure. A handle is required for /p, optional for /c and refused for /s.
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
    // A copy, because the table is const while argv needs writable characters, and because the
    // program's name has yet to go in front. The trace is made before that, so it shows the row as
    // written.
    std::vector<std::string> args = c.Args;
    SCOPED_TRACE(Joined(args));
    args.insert(args.begin(), "orb.scr");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const TSaverArgs got = ParseSaverArgs(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(got.Run, c.Run) << got.Error;
    // Compared for the Bad rows too, which must report window 0.
    EXPECT_EQ(got.Window, c.Window);
    if (c.Said != nullptr) {
      EXPECT_NE(got.Error.find(c.Said), std::string::npos) << got.Error;
    }
  }
}

// Searches one system's help for phrases it must hold and for the other system's phrases, which it
// must not. The match is exact, so a phrase of the table that the help breaks across two lines
// would count as absent.
TEST(OrbOptions, TheHelpSpeaksOfWhatTheSystemHas) {
  const struct {
    TSystem System;
    std::vector<const char*> Says, Never;
  } cases[] = {
      {TSystem::Posix,
       {"--window-id, -window-id XID", "X window", "XSCREENSAVER_WINDOW", "--root, -root",
        "--sound", "$ORB_DATA_DIR", "SIGHUP", "data/ beside", "--fit", "--display N",
        "primary monitor"},
       {"HWND", "%ORB_DATA_DIR%", "main display"}},
      {TSystem::Windows,
       {"--window-id, -window-id HWND", "handle", "--sound", "%ORB_DATA_DIR%",
        "the program's own folder", "data\\ beside", "--fit", "--display N", "main display"},
       {"X window", "XSCREENSAVER", "--root", "$ORB_DATA_DIR", "../share", "SIG",
        "primary monitor"}},
  };
  for (const auto& c : cases) {
    const std::string help = OrbHelp(c.System);
    for (const char* words : c.Says) EXPECT_NE(help.find(words), std::string::npos) << words;
    for (const char* words : c.Never) EXPECT_EQ(help.find(words), std::string::npos) << words;
  }
}

// Windows has no root window and no XSCREENSAVER_WINDOW: a lent window is
// named by its handle alone.
TEST(OrbOptions, OnWindowsThereIsNoRoot) {
  // Both spellings must be refused as unknown options, just like a misspelt name, and not with a
  // message of their own.
  for (const char* root : {"--root", "-root"}) {
    std::string error;
    EXPECT_FALSE(Parse({root}, error, TSystem::Windows).has_value()) << root;
    EXPECT_NE(error.find("unknown option"), std::string::npos) << error;
  }
  // The single-dash spelling of the window option stays valid on Windows, and so does --sound
  // beside it.
  std::string error;
  const std::optional<TOrbOptions> o =
      Parse({"-window-id", "0x4d2", "--sound"}, error, TSystem::Windows);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_TRUE(o->Hosted());
  EXPECT_EQ(o->Display.WindowId, 0x4d2u);
  EXPECT_TRUE(o->Sound);
}

// The name must keep the user's own text, which the parsed number could not give back: "0XBEEF"
// has to keep its capital X, and "12345" must not turn into hex. Both ways in are tried, the
// option and the screen saver's variable.
TEST(OrbOptions, AWindowIsNamedAsItWasGiven) {
  for (const char* given : {"0xdeadbeef", "0XBEEF", "12345"}) {
    std::string error;
    const std::optional<TOrbOptions> o = Parse({"--window-id", given}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->Display.WindowName, given);
    // Options built by default have no mode given, so the variable's window is accepted here
    // without a parse before it.
    TOrbOptions fromSaver;
    ASSERT_TRUE(TakeScreensaverWindow(fromSaver, given, error));
    EXPECT_EQ(fromSaver.Display.WindowName, given);
  }
}
}  // namespace
