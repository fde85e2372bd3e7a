// What the capture tool does to the names it writes: every kind of path,
// two names for one file, a stop signal mid-run, a full output, a show that
// cannot end, and a working directory of any length. Each case is checked
// against the file system afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/music/TestModules.h"
#include "tests/capture/CaptureRun.h"
#include "platform/os/LittleEndian.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads a FIFO the tool writes into, until the tool has gone and the FIFO is
// empty; keeps the first bytes. Opened without waiting, so a tool that never
// opens its end cannot hold the test.
struct TFifoReader {
  std::int64_t Bytes = 0;
  std::string Head;
  void Drain(const std::string& Path, pid_t Tool) {
    const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char buf[1 << 16];
    for (bool toolGone = false;;) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 20);
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        Bytes += n;
        if (Head.size() < 64) Head.append(buf, static_cast<std::size_t>(std::min<ssize_t>(n, 64)));
        continue;
      }
      if (toolGone) break;
      siginfo_t info{};
      toolGone = waitid(P_PID, static_cast<id_t>(Tool), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == Tool;
    }
    close(fd);
  }
};

// --- Every kind of path ------------------------------------------------------

struct TKindCase {
  const char* name;
  // Makes what stands under the output's name before the run; gives the name.
  std::function<std::string(const std::string& dir)> make;
  std::vector<std::string> extra;
  int exitCode;
  // Checks the folder afterwards; Expected is the output's length.
  std::function<void(const std::string& dir, std::int64_t expected)> check;
  bool fifo = false;
  bool rootOnly = false;
};

TEST(Outputs, EveryKindOfNameEndsAsItShould) {
  const std::string data = DataDir();
  const auto regular = [](const std::string& path, std::int64_t size) {
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)), size);
  };
  const std::vector<TKindCase> cases = {
      {"a new file", [](const std::string& d) { return d + "/out"; }, {}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "/out", n);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"an existing file, with -y",
       [](const std::string& d) {
         Put(d + "/out", "old");
         fs::permissions(d + "/out", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read);
         return d + "/out";
       },
       {"-y"}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "/out", n);
         EXPECT_EQ(fs::status(d + "/out").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
             << "the replacement keeps the old file's mode";
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"an existing file, without -y",
       [](const std::string& d) {
         Put(d + "/out", "old");
         return d + "/out";
       },
       {}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_EQ(Slurp(d + "/out"), "old");
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"a link to a file, with -y",
       [](const std::string& d) {
         Put(d + "/real", "old");
         fs::create_symlink("real", d + "/out");
         return d + "/out";
       },
       {"-y"}, 0,
       [&](const std::string& d, std::int64_t n) {
         EXPECT_TRUE(fs::is_symlink(d + "/out"));
         EXPECT_EQ(fs::read_symlink(d + "/out"), "real");
         regular(d + "/real", n);
         EXPECT_EQ(Leftovers(d), (std::vector<std::string>{"out", "real"}));
       }},
      {"a link to nothing yet",
       [](const std::string& d) {
         fs::create_symlink("made", d + "/out");
         return d + "/out";
       },
       {}, 0,
       [&](const std::string& d, std::int64_t n) {
         EXPECT_TRUE(fs::is_symlink(d + "/out"));
         regular(d + "/made", n);
         EXPECT_EQ(Leftovers(d), (std::vector<std::string>{"made", "out"}));
       }},
      {"a FIFO",
       [](const std::string& d) {
         EXPECT_EQ(mkfifo((d + "/out").c_str(), 0600), 0);
         return d + "/out";
       },
       {}, 0,
       [](const std::string& d, std::int64_t) {
         EXPECT_TRUE(fs::is_fifo(d + "/out"));
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       },
       true},
      {"a character device",
       [](const std::string& d) {
         EXPECT_EQ(mknod((d + "/out").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         return d + "/out";
       },
       {}, 0,
       [](const std::string& d, std::int64_t) {
         EXPECT_TRUE(fs::is_character_file(d + "/out"));
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       },
       false, true},
      {"a directory",
       [](const std::string& d) {
         fs::create_directory(d + "/out");
         return d + "/out";
       },
       {}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_TRUE(fs::is_empty(d + "/out"));
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"a missing folder", [](const std::string& d) { return d + "/none/out"; }, {}, 1,
       [](const std::string& d, std::int64_t) { EXPECT_TRUE(Leftovers(d).empty()); }},
  };
  for (const char* option : {"--raw", "--wav"}) {
    const bool wav = std::strcmp(option, "--wav") == 0;
    for (const TKindCase& c : cases) {
      SCOPED_TRACE(std::string(option) + ", " + c.name);
      if (c.rootOnly && geteuid() != 0) continue;  // only root may make a device node
      const std::string dir = FreshDir("kind");
      const std::string out = c.make(dir);
      TCaptureCall call;
      call.Args = {"--dir=" + data, "--ticks=" + std::to_string(kTicks), option, out};
      call.Args.insert(call.Args.end(), c.extra.begin(), c.extra.end());
      TRunningCapture running = StartCapture(call);
      TFifoReader fifo;
      if (c.fifo) fifo.Drain(out, running.Pid);
      const ToolRun r = FinishCapture(running);
      EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
      if (c.exitCode != 0) {
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
      }
      const std::int64_t expected = wav ? kWavBytes : kRawBytes;
      c.check(dir, expected);
      if (c.fifo) {
        EXPECT_EQ(fifo.Bytes, expected);
        if (wav) {  // a stream cannot be gone back over: sizes unknown
          ASSERT_GE(fifo.Head.size(), 44u);
          const auto* h = reinterpret_cast<const std::uint8_t*>(fifo.Head.data());
          EXPECT_EQ(GetLe32(h + 4), 0xFFFFFFFFu);
          EXPECT_EQ(GetLe32(h + 40), 0xFFFFFFFFu);
        }
      }
    }
  }
}

// --- A stop signal mid-run ---------------------------------------------------

struct TStopCase {
  const char* name;
  int signal;
  const char* option;
  const char* kind;  // "existing", "new" or "fifo"
  bool secondSignal = false;
};

// Whether a process other than ours works in Dir: ffmpeg writes from there.
bool SomeoneWorksIn(const std::string& dir) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::error_code ec;
    const auto cwd = fs::read_symlink(e.path() / "cwd", ec);
    if (!ec && cwd == fs::path(dir)) return true;
  }
  return false;
}

TEST(Outputs, AStopSignalKeepsEveryOldFileAndLeavesNothingElse) {
  const std::string data = DataDir(false);  // a show with no end
  const std::vector<TStopCase> cases = {
      {"SIGINT, replacing a raw file", SIGINT, "--raw", "existing"},
      {"SIGTERM, a new sound file", SIGTERM, "--wav", "new"},
      {"SIGHUP, a FIFO nobody reads", SIGHUP, "--raw", "fifo"},
      {"SIGTERM, replacing a video", SIGTERM, "--video", "existing"},
      {"SIGTERM and at once SIGINT, replacing a video", SIGTERM, "--video", "existing", true},
  };
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("stop");
    const std::string out = dir + (std::strcmp(c.option, "--video") == 0 ? "/out.mkv" : "/out");
    const std::string kind = c.kind;
    if (kind == "existing") Put(out, "old");
    // A reader that never reads: the FIFO fills and the writer waits.
    int holder = -1;
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
      holder = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    const auto before = Leftovers(dir);
    TCaptureCall call;
    call.Args = {"-y", "--dir", data, "--ticks", "100000000", c.option, out};
    TRunningCapture running = StartCapture(call);
    // Under way: its temporary file is there, or it waits on the full FIFO.
    if (kind == "fifo") {
      std::this_thread::sleep_for(300ms);
      kill(running.Pid, c.signal);
      const ToolRun r = FinishCapture(running);
      close(holder);
      EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    } else {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!HasTemporary(dir) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      ASSERT_TRUE(HasTemporary(dir)) << "the capture never got under way";
      std::this_thread::sleep_for(100ms);
      kill(running.Pid, c.signal);
      if (c.secondSignal) {
        // Once the first has been taken: two pending at once arrive lowest first.
        std::this_thread::sleep_for(2ms);
        kill(running.Pid, SIGINT);
      }
      const ToolRun r = FinishCapture(running);
      EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    }
    EXPECT_EQ(Leftovers(dir), before);
    if (kind == "existing") {
      EXPECT_EQ(Slurp(out), "old");
    }
    if (kind == "fifo") {
      EXPECT_TRUE(fs::is_fifo(out));
    }
    EXPECT_FALSE(SomeoneWorksIn(dir)) << "ffmpeg is still running";
  }
}

// --- A full output, a show that cannot end, a long working directory ----------

TEST(Outputs, AFullOutputNamesItselfAndTheReasonAndLeavesNothing) {
  const std::string data = DataDir();
  for (const char* option : {"--raw", "--wav"}) {
    SCOPED_TRACE(option);
    const std::string dir = FreshDir("full");
    const std::string out = dir + "/big";
    TCaptureCall call;
    // Files of this process may grow to 64 blocks; past that a write fails.
    call.Wrapper = {"/bin/sh", "-c", "ulimit -f 64; trap '' XFSZ; exec \"$0\" \"$@\""};
    call.Args = {"--dir", data, "--ticks", "200", option, out};
    const ToolRun r = RunCapture(call);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write \"" + out + "\": File too large"), std::string::npos)
        << r.err;
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

TEST(Outputs, NamesMeanWhatTheySayInAWorkingDirectoryOfAnyLength) {
  const std::string data = DataDir();
  const std::string top = FreshDir("deep");
  // Folders nested past the longest path the system takes in one name.
  const std::string level(200, 'd');
  std::vector<int> chain = {open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (std::size_t length = top.size(); length <= 2 * PATH_MAX; length += level.size() + 1) {
    ASSERT_EQ(mkdirat(chain.back(), level.c_str(), 0700), 0);
    chain.push_back(openat(chain.back(), level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(chain.back(), 0);
  }
  TCaptureCall call;
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--wav", "out.wav"};
  call.Cwd = chain.back();
  const ToolRun r = RunCapture(call);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  EXPECT_EQ(fstatat(chain.back(), "out.wav", &st, 0), 0);
  EXPECT_EQ(st.st_size, kWavBytes);
  unlinkat(chain.back(), "out.wav", 0);
  for (std::size_t k = chain.size() - 1; k > 0; --k) {
    close(chain[k]);
    unlinkat(chain[k - 1], level.c_str(), AT_REMOVEDIR);
  }
  close(chain[0]);
}

// --- Asking before a file is replaced ------------------------------------------

TEST(Outputs, AtATerminalTheUserIsAskedBeforeAFileIsReplaced) {
  const std::string data = DataDir();
  for (const char* answer : {"y\n", "n\n"}) {
    SCOPED_TRACE(answer);
    const bool yes = answer[0] == 'y';
    const std::string dir = FreshDir("ask");
    Put(dir + "/out", "old");
    int terminal = -1, tool = -1;
    ASSERT_EQ(openpty(&terminal, &tool, nullptr, nullptr, nullptr), 0);
    TCaptureCall call;
    call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", dir + "/out"};
    call.Stdin = tool;
    TRunningCapture running = StartCapture(call);
    close(tool);
    ASSERT_EQ(write(terminal, answer, 2), 2);
    const ToolRun r = FinishCapture(running);
    close(terminal);
    EXPECT_NE(r.err.find("Overwrite? [y/N]"), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, yes ? 0 : 1) << r.err;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "/out")), yes ? kRawBytes : 3);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{"out"});
  }
}

// --- The video's container ----------------------------------------------------

TEST(Outputs, AVideoTakesItsContainerFromItsNameAlsoOnAStream) {
  const std::string data = DataDir();
  const std::string dir = FreshDir("container");
  const ToolRun refused = Capture({"--dir", data, "--ticks", "3", "--video", dir + "/out.avi"});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find(dir + "/out.avi"), std::string::npos) << refused.err;
  EXPECT_TRUE(Leftovers(dir).empty());

  // The frames as a named file has them.
  const ToolRun named = Capture({"--dir", data, "--ticks", "20", "--video", dir + "/named.mkv"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  ASSERT_TRUE(DecodeVideo(dir + "/named.mkv", dir + "/named.rgb"));
  const std::vector<std::uint8_t> frames = ReadAll(dir + "/named.rgb");

  // An MP4 on a stream is fragmented, which players take as it comes.
  const struct {
    const char* Name;
    const char* Format;
  } streams[] = {{"out.mp4", "mp4"}, {"stream", "matroska"}};
  for (const auto& s : streams) {
    SCOPED_TRACE(s.Name);
    const std::string fifo = dir + "/" + s.Name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TCaptureCall call;
    call.Args = {"--dir", data, "--ticks", "20", "--video", fifo};
    TRunningCapture running = StartCapture(call);
    std::string received;
    {
      const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      char buf[1 << 16];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) received.append(buf, n);
      close(fd);
    }
    const ToolRun r = FinishCapture(running);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = dir + "/received";
    Put(file, received);
    const std::string format = Probe(file, "v:0", "format=format_name");
    EXPECT_NE(format.find(s.Format), std::string::npos) << format;
    ASSERT_TRUE(DecodeVideo(file, dir + "/decoded.rgb"));
    EXPECT_TRUE(ReadAll(dir + "/decoded.rgb") == frames);
    fs::remove(fifo);
  }
}

}  // namespace
