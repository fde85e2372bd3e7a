// How both programs read their command lines, on a table of options of the
// shapes theirs have: flags with and without letters, options with values,
// names that begin alike, an option that only one system has; and options
// that an X program's caller gives with one dash, as screen savers do.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "shell/CommandLine.h"

namespace {
enum { kRaw, kRate, kRatio, kYes, kLoud, kHelp, kXid };
const TOptionSpec kOptions[] = {
    {kRaw, "raw", 0, {"PATH"}, {"where the frames go"}},
    {kRate, "rate", 'r', {"N"}, {"how many"}},
    {kRatio, "ratio", 0, {"N"}, {"how much"}},
    {kYes, "yes", 'y', {}, {"say yes"}},
    {kLoud, "loud", 'l', {}, {"say it loudly"}},
    {kHelp, "help", 'h', {}, {"show this text"}, true},
    {kXid, "xid", 0, {"ID"}, {"an X window", ""}},
};

// A hack's: the one-dash forms beside a letter that begins one of them.
enum { kRoot, kWindowId, kYell, kYes1 };
const TOptionSpec kXOptions[] = {
    {kRoot, "root", 0, {}, {"the root window", ""}, false, true},
    {kWindowId, "window-id", 0, {"XID"}, {"a window"}, false, true},
    {kYell, "yell", 0, {}, {"say it very loudly"}, false, true},  // or -y -e -l -l?
    {kYes1, "yes", 'y', {}, {"say yes"}},
};

std::string Read(std::vector<std::string> Args, std::string& Error,
                 TSystem System = TSystem::Posix,
                 std::span<const TOptionSpec> Options = kOptions) {
  Args.insert(Args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  const auto given =
      ReadCommandLine(Options, static_cast<int>(argv.size()), argv.data(), Error, System);
  if (!given) return "refused";
  std::string read;  // "NAME[=VALUE] " for each option given
  for (const TGivenOption& g : *given) read += g.Name + (g.Value ? "=" + *g.Value : "") + " ";
  return read;
}

TEST(CommandLine, ReadsEachFormAsGetoptLongDoes) {
  const struct {
    std::vector<std::string> Args;
    const char* Read;
  } cases[] = {
      {{}, ""},
      {{"--raw", "f"}, "--raw=f "},
      {{"--raw=f"}, "--raw=f "},
      {{"--raw="}, "--raw= "},
      {{"--raw", "-"}, "--raw=- "},
      {{"--raw", "--yes"}, "--raw=--yes "},  // a value is the next argument, whatever it is
      {{"--ra=f"}, "refused"},                // "ra" begins raw, rate and ratio
      {{"--rati", "3"}, "--ratio=3 "},        // only ratio begins so
      {{"--rat", "3"}, "refused"},
      {{"--y", "--lo"}, "--yes --loud "},
      {{"-y", "-l"}, "-y -l "},
      {{"-yl"}, "-y -l "},
      {{"-r5"}, "-r=5 "},
      {{"-yr", "5"}, "-y -r=5 "},
      {{"--yes", "--"}, "--yes "},
      {{"--help", "--bogus", "x"}, "--help "},  // help ends the reading
      {{"-yh", "--bogus"}, "-y -h "},
      {{"--xid", "7"}, "--xid=7 "},
  };
  for (const auto& c : cases) {
    std::ostringstream args;
    for (const auto& a : c.Args) args << a << ' ';
    SCOPED_TRACE(args.str());
    std::string error;
    EXPECT_EQ(Read(c.Args, error), c.Read) << error;
  }
}

TEST(CommandLine, SaysInOneLineWhatIsWrong) {
  const struct {
    std::vector<std::string> Args;
    const char* Said;
    TSystem System = TSystem::Posix;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"-yx"}, "unknown option \"-x\""},
      {{"--ra", "1"}, "option \"--ra\" is ambiguous: --raw --rate --ratio"},
      {{"--raw"}, "--raw needs a value"},
      {{"-r"}, "-r needs a value"},
      {{"--ye=1"}, "--yes takes no value"},
      {{"file"}, "unexpected argument \"file\""},
      {{"-"}, "unexpected argument \"-\""},
      {{"--", "--yes"}, "unexpected argument \"--yes\""},
      {{"--xid", "7"}, "unknown option \"--xid\"", TSystem::Windows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Said);
    std::string error;
    EXPECT_EQ(Read(c.Args, error, c.System), "refused");
    EXPECT_EQ(error, c.Said);
  }
}

TEST(CommandLine, TakesTheWholeNameAfterOneDashWhereTheTableSaysSo) {
  const struct {
    std::vector<std::string> Args;
    const char* Read;  // or the error
    TSystem System = TSystem::Posix;
  } cases[] = {
      {{"-root"}, "-root "},
      {{"-window-id", "0x2a"}, "-window-id=0x2a "},
      {{"-window-id=0x2a", "--root"}, "-window-id=0x2a --root "},
      {{"-yell"}, "-yell "},  // the whole name before letters
      {{"-y"}, "-y "},
      {{"-ro"}, "unknown option \"-r\""},  // no beginning of a name after one dash
      {{"-yel"}, "unknown option \"-e\""},
      {{"-root=1"}, "-root takes no value"},
      {{"-window-id"}, "-window-id needs a value"},
      {{"-root"}, "unknown option \"-r\"", TSystem::Windows},  // not on that system
  };
  for (const auto& c : cases) {
    std::ostringstream args;
    for (const auto& a : c.Args) args << a << ' ';
    SCOPED_TRACE(args.str());
    std::string error;
    const std::string read = Read(c.Args, error, c.System, kXOptions);
    EXPECT_EQ(read == "refused" ? error : read, c.Read);
  }
  EXPECT_NE(OptionsHelp(kXOptions).find("      --window-id, -window-id XID\n"), std::string::npos)
      << OptionsHelp(kXOptions);
}

TEST(CommandLine, TheHelpListsTheSystemsOwnOptionsWithinTheLine) {
  for (const TSystem system : {TSystem::Posix, TSystem::Windows}) {
    const std::string help = OptionsHelp(kOptions, system);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_NE(help.find("  -r, --rate N    how many\n"), std::string::npos) << help;
    EXPECT_NE(help.find("      --raw PATH  where the frames go\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("--xid") != std::string::npos, system == TSystem::Posix) << help;
  }
  const std::string text(30, 'x');
  EXPECT_EQ(Wrapped(text + " " + text + " " + text, 2),
            "  " + text + " " + text + "\n  " + text);
}
}  // namespace
