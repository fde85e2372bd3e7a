#include "CaptureRun.h"
#include "TestDirs.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

std::string FreshDir(const std::string& name) {
  return FreshTestDir("orb-capture", name).string();
}

void WriteEndBmp(const std::string& dir) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 60, 200));
  ASSERT_EQ(SDL_SaveBMP(s, (dir + "/end.bmp").c_str()), 0);
  SDL_FreeSurface(s);
}

TRunningCapture StartCapture(const TCaptureCall& Call) {
  std::vector<std::string> all = Call.Wrapper;
  all.push_back(ORB_CAPTURE);
  all.insert(all.end(), Call.Args.begin(), Call.Args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!Call.Path || std::string(*e).rfind("PATH=", 0) != 0) env.push_back(*e);
  if (Call.Path) env.push_back("PATH=" + *Call.Path);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  TRunningCapture r;
  static int runs = 0;
  r.ErrFile = FreshDir("stderr-" + std::to_string(++runs)) + "/err";
  int out[2] = {-1, -1};
  if (Call.Stdout < 0) {
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (Call.Cwd >= 0) posix_spawn_file_actions_addfchdir_np(&fa, Call.Cwd);
  if (Call.Stdin >= 0)
    posix_spawn_file_actions_adddup2(&fa, Call.Stdin, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, Call.Stdout >= 0 ? Call.Stdout : out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, r.ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = posix_spawn(&r.Pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (out[1] >= 0) close(out[1]);
  r.StdoutRead = out[0];
  EXPECT_EQ(rc, 0);
  return r;
}

ToolRun FinishCapture(TRunningCapture& Running, bool Digest) {
  ToolRun r;
  if (Running.StdoutRead >= 0) {
    // Whole words are hashed as they complete; a partial one waits in the buffer.
    alignas(8) static char buf[(1 << 16) + 8];
    std::size_t held = 0;
    std::uint64_t h = 0xcbf29ce484222325u;
    for (ssize_t n; (n = read(Running.StdoutRead, buf + held, sizeof buf - held - 8)) > 0;) {
      r.stdoutBytes += n;
      held += static_cast<std::size_t>(n);
      if (!Digest) {
        held = 0;
        continue;
      }
      const std::size_t words = held / 8;
      for (std::size_t k = 0; k < words; ++k) {
        std::uint64_t w;
        std::memcpy(&w, buf + 8 * k, 8);
        h = (h ^ w) * 0x100000001b3u;
      }
      std::memmove(buf, buf + 8 * words, held - 8 * words);
      held -= 8 * words;
    }
    for (std::size_t k = 0; k < held; ++k)
      h = (h ^ static_cast<unsigned char>(buf[k])) * 0x100000001b3u;
    r.stdoutDigest = h;
    close(Running.StdoutRead);
    Running.StdoutRead = -1;
  }
  int status = 0;
  waitpid(Running.Pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream f(Running.ErrFile);
  std::stringstream ss;
  ss << f.rdbuf();
  r.err = ss.str();
  fs::remove_all(fs::path(Running.ErrFile).parent_path());
  return r;
}

ToolRun RunCapture(const TCaptureCall& Call) {
  TRunningCapture running = StartCapture(Call);
  return FinishCapture(running, Call.Digest);
}

ToolRun Capture(const std::vector<std::string>& args, std::optional<std::string> path,
                bool digest) {
  TCaptureCall call;
  call.Args = args;
  call.Path = std::move(path);
  call.Digest = digest;
  return RunCapture(call);
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int RunTool(const std::vector<std::string>& Args, const std::string& OutFile) {
  std::vector<std::string> args = Args;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, OutFile.empty() ? "/dev/null" : OutFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DecodeVideo(const std::string& Video, const std::string& RawOut) {
  return RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + Video, "-map", "0:v:0",
                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                    RawOut) == 0;
}

bool DecodeSound(const std::string& Video, const std::string& PcmOut) {
  return RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + Video, "-map", "0:a:0",
                     "-f", "s16le", "-"},
                    PcmOut) == 0;
}

std::string Probe(const std::string& file, const char* stream, const char* entries) {
  const std::string tmp = FreshDir("probe") + "/out";
  RunTool({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entries,
              "-of", "default=noprint_wrappers=1", "file:" + file},
             tmp);
  std::ifstream f(tmp);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

double Field(const std::string& probe, const std::string& key) {
  const auto at = probe.find(key + "=");
  return at == std::string::npos ? NAN : std::atof(probe.c_str() + at + key.size() + 1);
}
