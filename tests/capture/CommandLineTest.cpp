// Both programs' command lines as a user meets them: the help and the
// version on standard output in the words of the system they run on, and a
// bad command line in one line and a pointer to the help, exit code 2,
// before anything is done.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/capture/CaptureRun.h"

namespace {
// Runs the two built programs with given arguments and checks the exit code, standard output and
// standard error they leave. A program is paired with the name it must call itself, so one set of
// checks serves both. Runs go through a helper that sends standard output to a fresh file, reads
// it back once the program has ended and evens out line ends in both texts. Tables then drive the
// two tests: one for requests that succeed with exit code 0, one for refusals that must print
// nothing on standard output.
struct TProgram {
  const char* Name;
  // What gets launched; the name above is only compared with the program's output and shown in
  // traces.
  std::string File;
};
const TProgram kShow{"orb", ORB_EXE}, kCapture{"orb-capture", ORB_CAPTURE};

// Text as written in the C library's text mode, which on Windows ends each
// line with CR LF, as its console and its editors have them.
std::string Lines(std::string Text) {
#if defined(_WIN32)
  // Drops every CR, not just those before an LF, so the expected texts can be written with plain
  // "\n" on both systems.
  std::erase(Text, '\r');
#endif
  return Text;
}

// What the program says on standard output, with the rest of its run.
ToolRun Said(const TProgram& Program, const std::vector<std::string>& Args, std::string& Out) {
  // A new folder for each call, so no output of an earlier run can be read as this one's.
  const std::string file = FreshDir("said") + "/out";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which does not
  // compile in a function returning ToolRun.
  EXPECT_NE(out, nullptr);
  TCaptureCall call;
  call.Program = Program.File;
  call.Args = Args;
  // Only the descriptor is lent to the run. The stream must stay open until RunCapture returns,
  // and the file is read after that.
  call.Stdout = fileno(out);
  ToolRun r = RunCapture(call);
  std::fclose(out);
  Out = Lines(Slurp(file));
  r.err = Lines(r.err);
  return r;
}

// Each program's help must hold the words of the system the test is built for and none of the
// other's, so a text shared by mistake between systems fails.
TEST(Programs, HelpAndVersionSpeakOfThisSystem) {
#if defined(_WIN32)
  const std::vector<const char*> showWords = {"HWND", "%ORB_DATA_DIR%", "own folder"};
  const std::vector<const char*> captureWords = {"Ctrl+C, Ctrl+Break", "named pipe",
                                                 "ffmpeg.exe", "%ORB_DATA_DIR%"};
  const std::vector<const char*> foreign = {"SIGINT", "SIGHUP", "FIFO", "X window", "$ORB"};
#else
  const std::vector<const char*> showWords = {"X window", "XSCREENSAVER_WINDOW",
                                              "$ORB_DATA_DIR", "SIGHUP"};
  const std::vector<const char*> captureWords = {"SIGINT, SIGTERM and SIGHUP", "FIFO",
                                                 "$ORB_DATA_DIR"};
  // Beginnings are enough here: "%ORB" catches any variable of that prefix written the Windows
  // way.
  const std::vector<const char*> foreign = {"HWND", "Ctrl+Break", "named pipe", "%ORB"};
#endif
  const struct {
    // References, not copies: the programs are namespace constants and the word lists are locals
    // that outlive the table.
    const TProgram& Program;
    const std::vector<const char*>& Words;
  } programs[] = {{kShow, showWords}, {kCapture, captureWords}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.Program.Name);
    // "--he" checks that an unambiguous beginning of a long option is accepted.
    for (const char* asked : {"--help", "-h", "--he"}) {
      std::string help;
      const ToolRun r = Said(p.Program, {asked}, help);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // rfind with position 0 can match only at the start. The space after the name matters:
      // without it "usage: orb" would also accept "usage: orb-capture".
      EXPECT_EQ(help.rfind(std::string("usage: ") + p.Program.Name + " ", 0), 0u) << help;
      for (const char* w : p.Words) EXPECT_NE(help.find(w), std::string::npos) << w;
      for (const char* w : foreign) EXPECT_EQ(help.find(w), std::string::npos) << w;
      std::istringstream lines(help);
      // getline drops the newline, so 79 counts the text alone; a line of 80 bytes fails.
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
    for (const char* asked : {"--version", "-V"}) {
      std::string version;
      // The unknown option comes second: the version, once asked for, must win over the error that
      // "--bogus" causes by itself.
      const ToolRun r = Said(p.Program, {asked, "--bogus"}, version);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(version.rfind(std::string(p.Program.Name) + " ", 0), 0u) << version;
      EXPECT_NE(version.find("\nLicense MIT (Expat)"), std::string::npos) << version;
    }
  }
}

TEST(Programs, ABadCommandLineIsOneLineAndAPointerToTheHelp) {
  // The clip cases rest on tick arithmetic at 100 ticks a second. Raw frames end at tick 1023,
  // while sound starts at tick 0 and lingers 400 ticks by default, ending at 1422; "--linger 1"
  // makes that 1122. A --to time ends before its own tick: 5s is tick 500 as a start but 499 as an
  // end, and 0.004s rounds to 0, leaving no tick at all.
  const struct {
    const TProgram& Program;
    std::vector<std::string> Args;
    // A piece of the message, searched for anywhere in standard error, so a case may give only the
    // part that matters.
    const char* Said;
  } cases[] = {
      {kShow, {"--bogus"}, "unknown option \"--bogus\""},
      {kShow, {"-x"}, "unknown option \"-x\""},
      {kShow, {"--scale", "9"}, "--scale takes a whole number from 1 to 8, not \"9\""},
      {kShow, {"--sc=2", "--full"}, "--fullscreen cannot be combined with another display mode"},
      {kShow, {"--", "--help"}, "unexpected argument \"--help\""},
      {kCapture, {}, "no output: name --raw, --wav or --video"},
      {kCapture, {"--ticks", "5", "--dir", "."}, "no output: name --raw, --wav or --video"},
      {kCapture, {"--v", "x.mkv"}, "option \"--v\" is ambiguous: --video --version"},
      {kCapture, {"--bogus", "--raw", "-"}, "unknown option \"--bogus\""},
      {kCapture, {"--raw"}, "--raw needs a value"},
      {kCapture, {"--wav", ""}, "--wav needs a non-empty value"},
      {kCapture, {"--raw", "-", "--linger"}, "--linger needs a value"},
      {kCapture, {"--raw", "-", "--linger", "-1"}, "not \"-1\""},
      {kCapture, {"--raw", "-", "--linger", "abc"}, "not \"abc\""},
      {kCapture, {"--raw", "-", "--linger", "4000"}, "not \"4000\""},
      {kCapture, {"--raw", "-", "--ticks", "1.5"}, "not \"1.5\""},
      {kCapture, {"--raw", "-", "--ticks="}, "not \"\""},
      {kCapture, {"--help=yes"}, "--help takes no value"},
      {kCapture, {"--wav", "a", "--video", "a"}, "name the same file"},
      {kCapture, {"--video", "v.mkv", "--scale", "5"}, "--scale takes 1 to 4"},
      {kCapture, {"--video", "v.mkv", "--fps", "60"}, "--fps takes 100 or 50"},
      {kCapture, {"--video", "v.mkv", "--crf", "52"}, "--crf takes 0 to 51"},
      {kCapture, {"--video", "v.mkv", "--preset", "fastest"}, "not \"fastest\""},
      {kCapture, {"--video", "v.mkv", "--lossless", "--crf", "10"}, "it takes no --crf"},
      {kCapture, {"--raw", "-", "--scale", "2"}, "--scale shapes the --video output"},
      {kCapture, {"--wav", "-", "--lossless"}, "--lossless shapes the --video output"},
      {kCapture, {"--video", "v.avi"}, "must end in .mp4 or .mkv"},
      {kCapture, {"--raw", "-", "--from", "1024"},
       "--from 1024 is past the end of the recording, tick 1023"},
      {kCapture, {"--wav", "-", "--from", "14.23s"},
       "--from 14.23s (tick 1423) is past the end of the recording, tick 1422"},
      {kCapture, {"--wav", "-", "--linger", "1", "--from", "1123"}, "recording, tick 1122"},
      {kCapture, {"--wav", "-", "--ticks", "100", "--from", "101", "--to", "200"},
       "--from 101 is past the end of the recording, tick 100"},
      {kCapture, {"--raw", "-", "--from", "20", "--to", "10"}, "--from 20 is after --to 10"},
      {kCapture, {"--raw", "-", "--from=5s", "--to=5s"},
       "--from 5s (tick 500) is after --to 5s (tick 499)"},
      {kCapture, {"--raw", "-", "--to", "0.004s"}, "--to 0.004s ends before the first tick"},
      {kCapture, {"--raw", "-", "--from", "1.5"}, "not \"1.5\""},
      {kCapture, {"--raw", "-", "--to", "-1s"}, "not \"-1s\""},
  };
  for (const auto& c : cases) {
    std::string args;
    // Joined for the trace only; the program gets the arguments as separate strings, so an empty
    // one stays an argument.
    for (const auto& a : c.Args) args += a + " ";
    SCOPED_TRACE(std::string(c.Program.Name) + " " + args);
    const std::string dir = FreshDir("refused");
    std::string out;
    const ToolRun r = Said(c.Program, c.Args, out);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(out, "");
    const std::string name = c.Program.Name;
    // Starts with the newline that ends the message line, so matching it also proves the pointer
    // stands on a line of its own.
    const std::string tail = "\nTry '" + name + " --help'.\n";
    // Must stop the test when it fails: the subtraction below is unsigned and would wrap on a
    // shorter text, making substr throw.
    ASSERT_GT(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    // Both newlines belong to the tail, so a count of two means the message before it is a single
    // line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find(c.Said), std::string::npos) << r.err;
  }
}

}  // namespace
