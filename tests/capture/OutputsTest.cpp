// What the capture tool does to the names it writes: every kind of path,
// names of its own descriptors, a terminal, two names for one file, outputs
// put in place all or none, another user's files and links, an encoder
// handed its file, a stop signal mid-run, a full output, closed standard
// descriptors, a working directory of any length and the question before a
// file is replaced. Each case is checked against the file system afterwards.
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
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/music/TestModules.h"
#include "tests/capture/CaptureRun.h"
#include "platform/os/LittleEndian.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads a FIFO (or a terminal) the tool writes into, until the tool has gone
// and nothing is left; keeps the first bytes. Opened without waiting, so a tool that never
// opens its end cannot hold the test.
struct TFifoReader {
  std::int64_t Bytes = 0;
  std::string Head;
  void Drain(const std::string& Path, pid_t Tool) {
    const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    DrainFd(fd, Tool);
    close(fd);
  }
  // The same from a descriptor of ours, made non-blocking.
  void DrainFd(int fd, pid_t Tool) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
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
  }
};

// Users and a group of no one's, for files of another user's and for runs
// as someone other than root.
constexpr uid_t kScratchUser = 40003;
constexpr uid_t kOtherUser = 40004;
constexpr gid_t kSharedGroup = 40005;

// Runs the tool as kScratchUser, a member of kSharedGroup too.
std::vector<std::string> AsScratchUser() {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(kScratchUser),
          "--regid=" + std::to_string(kScratchUser), "--groups=" + std::to_string(kSharedGroup),
          "--"};
}

void Own(const std::string& Path, uid_t User, gid_t Group, mode_t Mode) {
  EXPECT_EQ(chown(Path.c_str(), User, Group), 0) << Path;
  EXPECT_EQ(chmod(Path.c_str(), Mode), 0) << Path;
}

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
      {"a new name as long as a name may be",
       [](const std::string& d) { return d + "/" + std::string(250, 'n'); }, {}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "/" + std::string(250, 'n'), n);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{std::string(250, 'n')});
       }},
      {"an existing set-user-ID file, with -y",
       [](const std::string& d) {
         Put(d + "/out", "old");
         EXPECT_EQ(chmod((d + "/out").c_str(), 06755), 0);
         return d + "/out";
       },
       {"-y"}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "/out", n);
         struct stat st {};
         EXPECT_EQ(stat((d + "/out").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0755u) << "a replacement is not set-user-ID";
       }},
      // As the kernel's protected-symlinks rule has it, whatever the system
      // is set to: only root may give a link away.
      {"another user's link in a sticky folder anyone may write to",
       [](const std::string& d) {
         EXPECT_EQ(chmod(d.c_str(), 01777), 0);
         Put(d + "/victim", "old");
         fs::create_symlink("victim", d + "/out");
         EXPECT_EQ(lchown((d + "/out").c_str(), kScratchUser, kScratchUser), 0);
         return d + "/out";
       },
       {"-y"}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_TRUE(Slurp(d + "/victim") == "old");
         EXPECT_TRUE(fs::is_symlink(d + "/out"));
         EXPECT_EQ(Leftovers(d), (std::vector<std::string>{"out", "victim"}));
       },
       false, true},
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

// --- Names of the tool's own descriptors ------------------------------------

struct TDescriptorCase {
  const char* name;
  const char* path;  // the output's name
  const char* into;  // "file", "append" (a file opened to append) or "pipe"
  bool longFolder = false;
};

// /dev/stdout, /dev/fd/N and /proc/self/fd/N are the descriptor itself, as
// "-" is: written through as it stands, never replaced, whatever the link's
// text says (a pipe's "pipe:[N]", a path of any length). A sound into a file
// that can be gone back over has its true sizes; one that only appends, or a
// pipe, has the sizes of a stream.
TEST(Outputs, ANameOfTheToolsOwnDescriptorIsThatDescriptor) {
  const std::string data = DataDir();
  const std::vector<TDescriptorCase> cases = {
      {"/dev/stdout into a file deep in folders of long names", "/dev/stdout", "file", true},
      {"/proc/self/fd/1 into a file opened to append", "/proc/self/fd/1", "append"},
      {"- into a file opened to append", "-", "append"},
      {"/dev/fd/1 into a pipe", "/dev/fd/1", "pipe"},
  };
  for (const TDescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string top = FreshDir("descriptor");
    const std::string dir = c.longFolder ? top + "/" + std::string(80, 'l') + "/cx" : top;
    fs::create_directories(dir);
    const std::string into = c.into;
    int out = -1;
    if (into != "pipe") {
      Put(dir + "/out.wav", into == "append" ? "old" : "");
      out = open((dir + "/out.wav").c_str(),
                 O_WRONLY | O_CLOEXEC | (into == "append" ? O_APPEND : O_TRUNC));
      ASSERT_GE(out, 0);
    }
    TCaptureCall call;
    call.Args = {"-y", "--dir", data, "--ticks", std::to_string(kTicks), "--wav", c.path};
    call.Stdout = out;
    const ToolRun r = RunCapture(call);
    if (out >= 0) close(out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (into == "pipe") {
      EXPECT_EQ(r.stdoutBytes, kWavBytes);
      continue;
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{"out.wav"});
    const std::string kept = into == "append" ? "old" : "";
    const std::string bytes = Slurp(dir + "/out.wav");
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), kWavBytes + std::int64_t(kept.size()));
    EXPECT_EQ(bytes.substr(0, kept.size()), kept) << "what was there is kept";
    const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.data() + kept.size());
    EXPECT_EQ(std::string(bytes, kept.size(), 4), "RIFF");
    const bool known = into == "file";
    EXPECT_EQ(GetLe32(h + 4), known ? kWavBytes - 8 : 0xFFFFFFFFu);
    EXPECT_EQ(GetLe32(h + 40), known ? kWavBytes - kWavHeader : 0xFFFFFFFFu);
  }
}

// Binary output is refused at a terminal, in one line, before anything is
// done, as gzip and ffmpeg refuse it.
TEST(Outputs, BinaryOutputIsNotWrittenToATerminal) {
  const std::string data = DataDir();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"--raw", "-"}, {"--wav", "-"}, {"--video", "-"}, {"--raw", "/dev/stdout"}};
  for (const auto& [option, path] : cases) {
    SCOPED_TRACE(std::string(option) + " " + path);
    int terminal = -1, tool = -1;
    ASSERT_EQ(openpty(&terminal, &tool, nullptr, nullptr, nullptr), 0);
    TCaptureCall call;
    call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), option, path};
    call.Stdout = tool;
    TRunningCapture running = StartCapture(call);
    close(tool);
    TFifoReader shown;
    shown.DrainFd(terminal, running.Pid);
    close(terminal);
    const ToolRun r = FinishCapture(running);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    EXPECT_EQ(shown.Bytes, 0) << "something reached the terminal";
  }
}

// --- All outputs or none ------------------------------------------------------

// A target that the rename at the end would fail on is found before the
// show: a file with another mounted on it, in a mount namespace of the
// run's own.
TEST(Outputs, ATargetThatCannotBeRenamedOverIsFoundBeforeAnyIsReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may bind-mount a file";
  const std::string data = DataDir();
  const std::string dir = FreshDir("mounted");
  Put(dir + "/a.rgb", "old a");
  Put(dir + "/b.wav", "old b");
  Put(dir + "/other", "mounted");
  TCaptureCall call;
  call.Wrapper = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                  "mount --bind \"$0\" \"$1\" || exit 99; shift; exec \"$@\"", dir + "/other",
                  dir + "/b.wav"};
  call.Args = {"-y", "--dir", data, "--ticks", std::to_string(kTicks), "--raw", dir + "/a.rgb",
               "--wav", dir + "/b.wav"};
  const ToolRun r = RunCapture(call);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot replace \"" + dir + "/b.wav\": something is mounted on it"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Slurp(dir + "/a.rgb") == "old a");
  EXPECT_TRUE(Slurp(dir + "/b.wav") == "old b");
  EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"a.rgb", "b.wav", "other"}));
}

// Without -y a file that appears under a name while the tool writes is not
// replaced: the outputs put in place before it are taken back, and both the
// new file and what was written are kept. The raw frames go into a FIFO
// that is read only once the file has appeared, so the tool waits there.
TEST(Outputs, AFileThatAppearsMeanwhileIsKeptAndNothingIsPutInPlace) {
  const std::string data = DataDir();
  const std::string dir = FreshDir("appears");
  const std::string fifo = dir + "/frames";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  TCaptureCall call;
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", fifo,
               "--wav", dir + "/a.wav", "--video", dir + "/b.mkv"};
  call.Path = ORB_STAND_IN_DIR;
  TRunningCapture running = StartCapture(call);
  ASSERT_TRUE(TemporariesAppear(dir, 2));
  Put(dir + "/b.mkv", "theirs");
  TFifoReader reader;
  reader.Drain(fifo, running.Pid);
  close(holder);
  const ToolRun r = FinishCapture(running);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(reader.Bytes, kRawBytes);
  EXPECT_NE(r.err.find("\"" + dir + "/b.mkv\" appeared while it was being written"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(-y replaces it)"), std::string::npos) << r.err;
  EXPECT_TRUE(Slurp(dir + "/b.mkv") == "theirs");
  EXPECT_FALSE(fs::exists(dir + "/a.wav")) << "an output was put in place alone";
  // Kept under the temporary names the message gives.
  std::vector<std::string> kept;
  for (const std::string& name : Leftovers(dir)) {
    if (name.find(".partial-") == std::string::npos) continue;
    kept.push_back(name);
    EXPECT_NE(r.err.find(dir + "/" + name), std::string::npos) << r.err;
  }
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rfind(".a.wav.partial-", 0), 0u);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "/" + kept[0])), kWavBytes);
}

// --- Another user's files -------------------------------------------------------

struct TUserCase {
  const char* name;
  std::function<void(const std::string& dir)> make;
  std::vector<std::string> outputs;  // option, name in the folder, ...
  int exitCode;
  const char* said;  // in the one line of a refusal
  std::function<void(const std::string& dir)> check;
};

// Run as a user other than root, the tool replaces only what the system
// would let it rename over, and a replacement keeps what of the old file
// the user may keep.
TEST(Outputs, AnotherUsersFilesAreReplacedOnlyAsTheSystemAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may run the tool as a second user";
  const std::string data = DataDir();
  const std::vector<TUserCase> cases = {
      {"another user's file in a sticky folder, with a file of one's own",
       [](const std::string& d) {
         Own(d, 0, 0, 01777);
         Put(d + "/a.rgb", "old a");
         Own(d + "/a.rgb", kScratchUser, kScratchUser, 0644);
         Put(d + "/b.wav", "old b");
         Own(d + "/b.wav", kOtherUser, kSharedGroup, 0660);
       },
       {"--raw", "a.rgb", "--wav", "b.wav"}, 1, "sticky folder",
       [](const std::string& d) {
         EXPECT_TRUE(Slurp(d + "/a.rgb") == "old a");
         EXPECT_TRUE(Slurp(d + "/b.wav") == "old b");
         EXPECT_EQ(Leftovers(d), (std::vector<std::string>{"a.rgb", "b.wav"}));
       }},
      {"a file of another user's group",
       [](const std::string& d) {
         Own(d, 0, 0, 0777);
         Put(d + "/out", "old");
         Own(d + "/out", kOtherUser, kSharedGroup, 0660);
       },
       {"--raw", "out"}, 0, nullptr,
       [](const std::string& d) {
         struct stat st {};
         ASSERT_EQ(stat((d + "/out").c_str(), &st), 0);
         EXPECT_EQ(st.st_size, kRawBytes);
         EXPECT_EQ(st.st_uid, kScratchUser);
         EXPECT_EQ(st.st_gid, kSharedGroup) << "the group is kept";
         EXPECT_EQ(st.st_mode & 07777, 0660u);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"a file of one's own in a folder one may not write",
       [](const std::string& d) {
         Own(d, 0, 0, 0755);
         Put(d + "/out", "old");
         Own(d + "/out", kScratchUser, kScratchUser, 0644);
       },
       {"--raw", "out"}, 1, "its folder must be writable",
       [](const std::string& d) {
         EXPECT_TRUE(Slurp(d + "/out") == "old");
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
  };
  for (const TUserCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("user");
    c.make(dir);
    TCaptureCall call;
    call.Wrapper = AsScratchUser();
    call.Args = {"-y", "--dir", data, "--ticks", std::to_string(kTicks)};
    for (std::size_t k = 0; k < c.outputs.size(); k += 2)
      call.Args.insert(call.Args.end(), {c.outputs[k], dir + "/" + c.outputs[k + 1]});
    const ToolRun r = RunCapture(call);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.said != nullptr) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    c.check(dir);
  }
}

// --- The encoder and its file ---------------------------------------------------

// ffmpeg writes the very file the tool made, not whatever its name leads to
// by the time ffmpeg would open it: here the temporary file is swapped for
// a link to another file before the encoder starts, as another user who may
// write in the folder could. Nothing is written through the link, and the
// swap is found at the end.
TEST(Outputs, TheEncoderWritesTheFileItIsHandedAndNonePutInItsPlace) {
  const std::string data = DataDir();
  const std::string dir = FreshDir("swap");
  const std::string bin = FreshDir("swap-bin");
  Put(dir + "/victim", "precious");
  Put(bin + "/ffmpeg", "#!/bin/sh\nfor f in \"" + dir + "\"/.out.mkv.partial-*; do\n  /bin/mv \"$f\" \"" +
                           dir + "/moved\" && /bin/ln -s victim \"$f\"\ndone\nexec \"" +
                           ORB_STAND_IN_DIR + "/ffmpeg\" \"$@\"\n");
  fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
  const ToolRun r =
      Capture({"--dir", data, "--ticks", "3", "--fps", "100", "--video", dir + "/out.mkv"}, bin);
  EXPECT_TRUE(Slurp(dir + "/victim") == "precious") << "written through the planted link";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("was replaced by another program"), std::string::npos) << r.err;
  EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"moved", "victim"}));
  EXPECT_GT(fs::file_size(dir + "/moved"), 3u * kFrameBytes) << "the encoder wrote elsewhere";
}

// --- A stop signal mid-run ---------------------------------------------------

struct TStopCase {
  const char* name;
  int signal;
  const char* option;
  const char* kind;  // "existing", "new" or "fifo"
  bool secondSignal = false;
  std::vector<std::string> extra = {};
  bool encoderStopped = false;  // ffmpeg stopped (SIGSTOP) before the signal
};

// The processes whose parent is Parent.
std::vector<pid_t> ChildrenOf(pid_t Parent) {
  std::vector<pid_t> children;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    int parent = 0;
    if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %*c %d", &parent) == 1 &&
        parent == Parent)
      children.push_back(std::stoi(e.path().filename().string()));
  }
  return children;
}

// A stop signal ends the tool at once, within two seconds even while ffmpeg
// is slow to take frames or stopped, with nothing said by ffmpeg, which the
// tool ended, and leaves every old file as it was and nothing else.
TEST(Outputs, AStopSignalKeepsEveryOldFileAndLeavesNothingElse) {
  const std::string data = DataDir(false);  // a show with no end
  const std::vector<TStopCase> cases = {
      {"SIGINT, replacing a raw file", SIGINT, "--raw", "existing"},
      {"SIGTERM, a new sound file", SIGTERM, "--wav", "new"},
      {"SIGHUP, a FIFO nobody reads", SIGHUP, "--raw", "fifo"},
      {"SIGTERM, replacing a video", SIGTERM, "--video", "existing"},
      {"SIGTERM and at once SIGINT, replacing a video", SIGTERM, "--video", "existing", true},
      {"SIGINT, a video of the slowest preset", SIGINT, "--video", "new", false,
       {"--preset", "placebo"}},
      {"SIGTERM, a video whose ffmpeg is stopped", SIGTERM, "--video", "existing", false, {}, true},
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
    call.Args.insert(call.Args.end(), c.extra.begin(), c.extra.end());
    TRunningCapture running = StartCapture(call);
    // Under way, and listening for the signals since before it opened its
    // output: its temporary file is there, or its frames fill the FIFO.
    pollfd frames{holder, POLLIN, 0};
    const bool underWay =
        kind == "fifo" ? poll(&frames, 1, 20000) == 1 : TemporariesAppear(dir, 1);
    if (!underWay) kill(running.Pid, SIGKILL);  // a show with no end
    ASSERT_TRUE(underWay) << "the capture never got under way";
    std::this_thread::sleep_for(300ms);
    const std::vector<pid_t> encoders = ChildrenOf(running.Pid);
    ASSERT_EQ(encoders.size(), std::strcmp(c.option, "--video") == 0 ? 1u : 0u);
    if (c.encoderStopped) {
      // Long enough for the tool to have filled what it holds back.
      kill(encoders[0], SIGSTOP);
      std::this_thread::sleep_for(500ms);
    }
    const auto sent = std::chrono::steady_clock::now();
    kill(running.Pid, c.signal);
    if (c.secondSignal) {
      // Once the first has been taken: two pending at once arrive lowest first.
      std::this_thread::sleep_for(2ms);
      kill(running.Pid, SIGINT);
    }
    // A tool that does not stop is made to, and the test goes on.
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
      for (int k = 0; k < 1000 && !ended; ++k) std::this_thread::sleep_for(10ms);
      if (ended) return;
      kill(running.Pid, SIGKILL);
      for (pid_t encoder : encoders) kill(encoder, SIGKILL);
    });
    const ToolRun r = FinishCapture(running);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ended = true;
    watchdog.join();
    if (holder >= 0) close(holder);
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    EXPECT_LT(took, 2.0) << "the tool was slow to stop";
    // Nothing of ffmpeg's, which the tool ended.
    std::istringstream said(r.err);
    for (std::string line; std::getline(said, line);) {
      EXPECT_EQ(line.rfind("orb-capture: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Leftovers(dir), before);
    if (kind == "existing") {
      EXPECT_EQ(Slurp(out), "old");
    }
    if (kind == "fifo") {
      EXPECT_TRUE(fs::is_fifo(out));
    }
    for (pid_t encoder : encoders) {
      EXPECT_NE(kill(encoder, 0), 0) << "ffmpeg is still running";
    }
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

struct TAskCase {
  const char* name;
  std::string answers;  // typed at the terminal
  int exitCode;
  bool firstReplaced, secondReplaced;
};

// Each answer is a whole line: what follows its first letter answers
// nothing else. A "no" keeps every file.
TEST(Outputs, AtATerminalTheUserIsAskedBeforeAFileIsReplaced) {
  const std::string data = DataDir();
  const std::vector<TAskCase> cases = {
      {"yes to both", "y\ny\n", 0, true, true},
      {"no to the first", "n\n", 1, false, false},
      {"a long yes, then no", "y" + std::string(14, 'x') + "yes\nn\n", 1, false, false},
  };
  for (const TAskCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("ask");
    Put(dir + "/a.rgb", "old");
    Put(dir + "/b.wav", "old");
    int terminal = -1, tool = -1;
    ASSERT_EQ(openpty(&terminal, &tool, nullptr, nullptr, nullptr), 0);
    TCaptureCall call;
    call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", dir + "/a.rgb",
                 "--wav", dir + "/b.wav"};
    call.Stdin = tool;
    TRunningCapture running = StartCapture(call);
    close(tool);
    ASSERT_EQ(write(terminal, c.answers.data(), c.answers.size()),
              static_cast<ssize_t>(c.answers.size()));
    const ToolRun r = FinishCapture(running);
    close(terminal);
    EXPECT_NE(r.err.find("Overwrite? [y/N]"), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "/a.rgb")),
              c.firstReplaced ? kRawBytes : 3);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "/b.wav")),
              c.secondReplaced ? kWavBytes : 3);
    EXPECT_EQ(Leftovers(dir), (std::vector<std::string>{"a.rgb", "b.wav"}));
  }
}

// --- Closed standard descriptors ---------------------------------------------

// Started with standard output and error closed, the tool opens nothing in
// their place: the file gets no line of what the tool says (here that there
// is no music), and "-" is refused rather than written into whatever took
// its number.
TEST(Outputs, ClosedStandardDescriptorsAreTakenByNoOutput) {
  const std::string data = FreshDir("closed-data");
  WriteEndBmp(data);
  const std::string dir = FreshDir("closed");
  TCaptureCall call;
  call.Wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&- 2>&-"};
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", dir + "/out"};
  ToolRun r = RunCapture(call);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "/out")), kRawBytes);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{"out"});

  call.Wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-"};
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", "-"};
  r = RunCapture(call);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "orb-capture: cannot write to standard output: Bad file descriptor\n");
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
