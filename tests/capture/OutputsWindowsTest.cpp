// What the capture tool does to the names it writes on Windows: every kind
// of name there is (a file, one marked read-only, NUL, a named pipe, a name
// longer than MAX_PATH), two names for one file, a file that appears while
// the tool writes, the temporary file the encoder writes, and Ctrl+C
// mid-run. Each case is checked against the file system afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/capture/CaptureRun.h"
#include "platform/os/LittleEndian.h"
#include "platform/os/WideText.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A named pipe of the test's own, whose server end reads what the tool
// writes, or takes it and never reads, or reads only once Gate is set.
class TPipeServer {
 public:
  explicit TPipeServer(bool Read, const std::atomic<bool>* Gate = nullptr) {
    static int made = 0;
    name_ = "\\\\.\\pipe\\orb-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++made);
    pipe_ = CreateNamedPipeW(Widen(name_, kAnsiCodePage).c_str(), PIPE_ACCESS_INBOUND,
                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
    EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
    reader_ = std::thread([this, Read, Gate] {
      if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      connected_ = true;
      while (Gate != nullptr && !*Gate) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      char buf[1 << 16];
      DWORD n = 0;
      while (Read && ReadFile(pipe_, buf, sizeof buf, &n, nullptr) && n > 0) {
        if (head_.size() < 64) head_.append(buf, std::min<std::size_t>(n, 64));
        bytes_ += n;
      }
    });
  }
  ~TPipeServer() {
    Finish();
    CloseHandle(pipe_);
  }
  const std::string& Name() const { return name_; }
  // Once the tool has gone: what it wrote, all of it or its first bytes.
  std::int64_t Finish() {
    if (!reader_.joinable()) return bytes_;
    // A tool that never came leaves the server waiting for a client; one
    // that came to a server that does not read leaves it waiting too.
    if (!connected_)
      CloseHandle(CreateFileW(Widen(name_, kAnsiCodePage).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    reader_.join();
    return bytes_;
  }
  const std::string& Head() const { return head_; }
  // The tool has opened the pipe and bytes of its wait in it unread.
  bool Filling() const {
    DWORD waiting = 0;
    return connected_ && PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr) &&
           waiting > 0;
  }

 private:
  std::string name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::atomic<bool> connected_{false};
  std::int64_t bytes_ = 0;
  std::string head_;
  std::thread reader_;
};

bool ReadOnly(const std::string& Path) {
  const DWORD a = GetFileAttributesW(Widen(Path, kAnsiCodePage).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0;
}

// A folder whose whole name is longer than MAX_PATH, made through the long
// form of its name.
std::string DeepFolder(const std::string& Top) {
  std::string dir = Top;
  while (dir.size() <= MAX_PATH + 20) {
    dir += "\\" + std::string(60, 'd');
    EXPECT_TRUE(CreateDirectoryW(Widen("\\\\?\\" + dir, kAnsiCodePage).c_str(), nullptr));
  }
  return dir;
}

// The deep folders and what is in them, through the long form of their names.
void RemoveDeep(const std::string& Top, const std::string& Deep) {
  DeleteFileW(Widen("\\\\?\\" + Deep + "\\out", kAnsiCodePage).c_str());
  for (std::string dir = Deep; dir.size() > Top.size(); dir.erase(dir.rfind('\\')))
    EXPECT_TRUE(RemoveDirectoryW(Widen("\\\\?\\" + dir, kAnsiCodePage).c_str())) << dir;
}

std::int64_t LongFileSize(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen("\\\\?\\" + Path, kAnsiCodePage).c_str(), GetFileExInfoStandard,
                            &data))
    return -1;
  return std::int64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

// Whether Holds comes true within a generous while, however loaded the
// machine.
bool Within(const std::function<bool()>& Holds) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!Holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct TStoppedRun {
  ToolRun Run;
  double Seconds = 0;  // from the request to the tool's end
  bool Ended = false;  // by the test, the tool having not stopped
};

// Presses Ctrl+C (twice, a moment apart, if Twice) and waits for the tool
// to end. A tool that does not stop is ended after a while, so that the
// test fails then instead of waiting for ever.
TStoppedRun StopCapture(TRunningCapture& Running, bool Twice = false) {
  HANDLE process = nullptr;
  DuplicateHandle(GetCurrentProcess(), Running.Process, GetCurrentProcess(), &process, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_TRUE(PressCtrlC(Running)) << "AttachConsole: " << GetLastError();
  // The second finds the tool cleaning up, or already gone.
  if (Twice) {
    std::this_thread::sleep_for(2ms);
    const bool pressed = PressCtrlC(Running);
    EXPECT_TRUE(pressed || WaitForSingleObject(process, 10000) == WAIT_OBJECT_0)
        << "AttachConsole: " << GetLastError();
  }
  TStoppedRun stopped;
  std::thread watchdog([&] {
    if (WaitForSingleObject(process, 10000) != WAIT_TIMEOUT) return;
    stopped.Ended = true;
    TerminateProcess(process, 1);
  });
  stopped.Run = FinishCapture(Running);
  stopped.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  watchdog.join();
  CloseHandle(process);
  return stopped;
}

// --- Every kind of name -------------------------------------------------------

struct TKindCase {
  const char* name;
  std::function<std::string(const std::string& dir)> make;  // gives the output's name
  std::vector<std::string> extra;
  int exitCode;
  std::function<void(const std::string& dir, std::int64_t expected)> check;
  const char* said = nullptr;  // in the one line of an error
};

TEST(Outputs, EveryKindOfNameEndsAsItShould) {
  const std::string data = DataDir();
  const auto regular = [](const std::string& path, std::int64_t size) {
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)), size);
  };
  std::unique_ptr<TPipeServer> pipe;
  std::string deep;
  const std::vector<TKindCase> cases = {
      {"a new file", [](const std::string& d) { return d + "\\out"; }, {}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "\\out", n);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      // Renamed over the old one: a plain rename refuses a name that exists.
      {"an existing file, with -y",
       [](const std::string& d) {
         Put(d + "\\out", "old");
         return d + "\\out";
       },
       {"-y"}, 0,
       [&](const std::string& d, std::int64_t n) {
         regular(d + "\\out", n);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"an existing file, without -y",
       [](const std::string& d) {
         Put(d + "\\out", "old");
         return d + "\\out";
       },
       {}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_EQ(Slurp(d + "\\out"), "old");
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       },
       "exists already"},
      {"a file marked read-only, with -y",
       [](const std::string& d) {
         Put(d + "\\out", "old");
         SetFileAttributesW(Widen(d + "\\out", kAnsiCodePage).c_str(), FILE_ATTRIBUTE_READONLY);
         return d + "\\out";
       },
       {"-y"}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_EQ(Slurp(d + "\\out"), "old");
         EXPECT_TRUE(ReadOnly(d + "\\out"));
         SetFileAttributesW(Widen(d + "\\out", kAnsiCodePage).c_str(), FILE_ATTRIBUTE_NORMAL);
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       },
       "Permission denied"},
      {"NUL", [](const std::string&) { return std::string("NUL"); }, {}, 0,
       [](const std::string& d, std::int64_t) { EXPECT_TRUE(Leftovers(d).empty()); }},
      {"a named pipe",
       [&](const std::string&) {
         pipe = std::make_unique<TPipeServer>(true);
         return pipe->Name();
       },
       {}, 0,
       [&](const std::string& d, std::int64_t n) {
         EXPECT_TRUE(Leftovers(d).empty());
         EXPECT_EQ(pipe->Finish(), n);
         if (n == kWavBytes) {  // a stream cannot be gone back over: sizes unknown
           ASSERT_GE(pipe->Head().size(), 44u);
           const auto* h = reinterpret_cast<const std::uint8_t*>(pipe->Head().data());
           EXPECT_EQ(GetLe32(h + 4), 0xFFFFFFFFu);
           EXPECT_EQ(GetLe32(h + 40), 0xFFFFFFFFu);
         }
         pipe.reset();
       }},
      {"a folder",
       [](const std::string& d) {
         fs::create_directory(d + "\\out");
         return d + "\\out";
       },
       {}, 1,
       [](const std::string& d, std::int64_t) {
         EXPECT_TRUE(fs::is_empty(d + "\\out"));
         EXPECT_EQ(Leftovers(d), std::vector<std::string>{"out"});
       }},
      {"a missing folder", [](const std::string& d) { return d + "\\none\\out"; }, {}, 1,
       [](const std::string& d, std::int64_t) { EXPECT_TRUE(Leftovers(d).empty()); }},
      {"a name longer than MAX_PATH",
       [&](const std::string& d) {
         deep = DeepFolder(d);
         return deep + "\\out";
       },
       {}, 0,
       [&](const std::string&, std::int64_t n) { EXPECT_EQ(LongFileSize(deep + "\\out"), n); }},
  };
  for (const char* option : {"--raw", "--wav"}) {
    const bool wav = std::string(option) == "--wav";
    for (const TKindCase& c : cases) {
      SCOPED_TRACE(std::string(option) + ", " + c.name);
      const std::string dir = FreshDir("kind");
      const std::string out = c.make(dir);
      TCaptureCall call;
      call.Args = {"--dir=" + data, "--ticks=" + std::to_string(kTicks), option, out};
      call.Args.insert(call.Args.end(), c.extra.begin(), c.extra.end());
      const ToolRun r = RunCapture(call);
      EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
      if (c.exitCode != 0) {
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
        if (c.said != nullptr) {
          EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
      }
      c.check(dir, wav ? kWavBytes : kRawBytes);
      if (!deep.empty()) {
        RemoveDeep(dir, deep);
        deep.clear();
      }
    }
  }
}

// --- Files of the run's and of others ------------------------------------------

// Without -y a file that appears under a name while the tool writes is not
// moved over (MoveFileEx without MOVEFILE_REPLACE_EXISTING): the output put
// in place before it is taken back, and both the new file and what was
// written are kept. The frames go into a pipe read only once the file has
// appeared, so the tool waits there.
TEST(Outputs, AFileThatAppearsMeanwhileIsKeptAndNothingIsPutInPlace) {
  const std::string data = DataDir();
  const std::string dir = FreshDir("appears");
  std::atomic<bool> gate{false};
  TPipeServer pipe(true, &gate);
  TCaptureCall call;
  call.Args = {"--dir", data, "--ticks", std::to_string(kTicks), "--raw", pipe.Name(),
               "--wav", dir + "\\a.wav", "--video", dir + "\\b.mkv"};
  call.Path = ORB_STAND_IN_DIR;
  TRunningCapture running = StartCapture(call);
  ASSERT_TRUE(TemporariesAppear(dir, 2));
  Put(dir + "\\b.mkv", "theirs");
  gate = true;
  const ToolRun r = FinishCapture(running);
  EXPECT_EQ(pipe.Finish(), kRawBytes);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("appeared while it was being written"), std::string::npos) << r.err;
  EXPECT_TRUE(Slurp(dir + "\\b.mkv") == "theirs");
  EXPECT_FALSE(fs::exists(dir + "\\a.wav")) << "an output was put in place alone";
  std::vector<std::string> kept;
  for (const std::string& name : Leftovers(dir))
    if (name.find(".partial-") != std::string::npos) kept.push_back(name);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rfind(".a.wav.partial-", 0), 0u);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir + "\\" + kept[0])), kWavBytes);
}

// While the encoder writes the temporary file by its name, no other
// program can move it away or remove it and put another in its place.
TEST(Outputs, TheEncodersTemporaryFileCannotBeMovedOrRemoved) {
  const std::string data = DataDir(false);  // a show with no end
  const std::string dir = FreshDir("held");
  TCaptureCall call;
  call.Args = {"--dir", data, "--ticks", "100000000", "--video", dir + "\\out.mkv"};
  call.Path = ORB_STAND_IN_DIR;
  TRunningCapture running = StartCapture(call);
  const bool underWay = TemporariesAppear(dir, 1);
  if (!underWay) TerminateProcess(running.Process, 1);  // a show with no end
  ASSERT_TRUE(underWay);
  std::this_thread::sleep_for(200ms);
  const std::string temp = dir + "\\" + Leftovers(dir).front();
  const std::wstring name = Widen(temp, kAnsiCodePage);
  EXPECT_FALSE(DeleteFileW(name.c_str()));
  EXPECT_FALSE(MoveFileExW(name.c_str(), Widen(dir + "\\moved", kAnsiCodePage).c_str(), 0));
  const TStoppedRun stopped = StopCapture(running);
  EXPECT_FALSE(stopped.Ended) << "the tool did not stop";
  EXPECT_EQ(stopped.Run.exitCode, 128 + 2) << stopped.Run.err;
  EXPECT_TRUE(Leftovers(dir).empty());
}

// --- Ctrl+C mid-run ------------------------------------------------------------

struct TStopCase {
  const char* name;
  const char* option;
  const char* kind;  // "existing", "new" or "pipe"
  bool twice = false;
};

// Ctrl+C ends the tool as SIGINT does elsewhere: at once, with 128 + 2, every
// old file kept and nothing else left; a write that waits on a pipe nobody
// reads is cut short.
TEST(Outputs, CtrlCKeepsEveryOldFileAndLeavesNothingElse) {
  const std::string data = DataDir(false);  // a show with no end
  const std::vector<TStopCase> cases = {
      {"replacing a raw file", "--raw", "existing"},
      {"a new sound file", "--wav", "new"},
      {"a named pipe nobody reads", "--raw", "pipe"},
      {"replacing a video", "--video", "existing"},
      {"twice at once, replacing a video", "--video", "existing", true},
  };
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("stop");
    const std::string kind = c.kind;
    std::unique_ptr<TPipeServer> pipe;
    if (kind == "pipe") pipe = std::make_unique<TPipeServer>(false);
    const std::string out = kind == "pipe" ? pipe->Name()
                            : std::string(c.option) == "--video" ? dir + "\\out.mkv"
                                                                  : dir + "\\out";
    if (kind == "existing") Put(out, "old");
    const auto before = Leftovers(dir);
    TCaptureCall call;
    call.Args = {"-y", "--dir", data, "--ticks", "100000000", c.option, out};
    call.Path = ORB_STAND_IN_DIR;
    TRunningCapture running = StartCapture(call);
    // Under way, and listening for Ctrl+C since before it opened its
    // output: its temporary file is there, or its frames fill the pipe.
    const bool underWay = Within([&] { return kind == "pipe" ? pipe->Filling() : HasTemporary(dir); });
    if (!underWay) TerminateProcess(running.Process, 1);
    ASSERT_TRUE(underWay) << "the capture never got under way";
    std::this_thread::sleep_for(100ms);
    const TStoppedRun stopped = StopCapture(running, c.twice);
    EXPECT_FALSE(stopped.Ended) << "the tool did not stop";
    EXPECT_EQ(stopped.Run.exitCode, 128 + 2) << stopped.Run.err;
    EXPECT_LT(stopped.Seconds, 2.0) << "the tool was slow to stop";
    EXPECT_EQ(Leftovers(dir), before);
    if (kind == "existing") {
      EXPECT_EQ(Slurp(out), "old");
    }
  }
}
}  // namespace
