// The Windows programs started as a double click starts them, with no
// console behind them, under wine on a private Xvfb: what they would print
// comes up in a message box (their help, a refused command line, a failure,
// the show's one-line notices), in the words of Windows. Whether text
// reaches a real console when they are started from one, wine cannot show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/live/XServer.h"

namespace {
namespace fs = std::filesystem;

std::string Need(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

TEST(WinePrograms, WithoutAConsoleTheirTextComesInABox) {
  if (!TXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  for (const char* file : {"orbtune.xm", "end.bmp"})
    fs::copy_file(fs::path(Need("ORB_DATA")) / file, fs::path(dir) / file);
  TXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(1024, 768, error)) << error;
  const struct {
    const char* Name;
    std::vector<std::string> Run;  // the reader's arguments
    std::vector<std::string> Env;
    std::vector<std::string> Said;  // in this order in what the reader prints
  } cases[] = {
      {"the show's help",
       {Need("ORB_EXE"), "--help"},
       {},
       {"box: orb", "usage: orb", "HWND", "%ORB_DATA_DIR%", "exit: 0"}},
      {"a refused command line, with the help",
       {Need("ORB_EXE"), "--bogus"},
       {},
       {"box: orb", "unknown option \"--bogus\"", "usage: orb", "exit: 2"}},
      {"a window that is not there, as it was given",
       {Need("ORB_EXE"), "--window-id", "0xdeadbeef"},
       {},
       {"box: orb", "cannot show the window: the display has no window 0xdeadbeef", "exit: 1"}},
      {"the capture tool in a console of its own, with nothing to write",
       {"--console", Need("ORB_CAPTURE_EXE")},
       {},
       {"box: orb-capture", "no output: name --raw, --wav or --video", "usage: orb-capture",
        "Ctrl+Break", "exit: 2"}},
      {"a notice, in the error report, and the show goes on to its end",
       {Need("ORB_EXE")},
       {"SDL_AUDIODRIVER=none-such"},
       {"box: orb", "no sound:", "exit: 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> argv = {Need("ORB_WINE"), Need("ORB_WINE_PREFIX"),
                                      Need("ORB_BOX_READER_EXE")};
    argv.insert(argv.end(), c.Run.begin(), c.Run.end());
    std::vector<std::string> env = {"DISPLAY=" + x.Name(), "WAYLAND_DISPLAY",
                                    "ALSA_CONFIG_PATH=" + Need("ORB_NULL_SOUND")};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    const std::string said = dir + "/said.txt";
    TChild reader;
    ASSERT_TRUE(reader.Spawn(argv, dir, env, said));
    EXPECT_EQ(reader.Wait(180), 0);
    const std::string text = ReadFile(said);
    std::size_t at = 0;
    for (const std::string& words : c.Said) {
      const std::size_t found = text.find(words, at);
      EXPECT_NE(found, std::string::npos) << "\"" << words << "\" in:\n" << text;
      if (found != std::string::npos) at = found + words.size();
    }
  }
  fs::remove_all(dir);
}
}  // namespace
