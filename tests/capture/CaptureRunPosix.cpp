#include "tests/capture/CaptureRun.h"
#include "tests/OwnPrograms.h"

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

TRunningCapture StartCapture(const TCaptureCall& Call) {
  std::vector<std::string> all = Call.Wrapper;
  for (std::string& a : OwnProgram({ORB_CAPTURE})) all.push_back(std::move(a));
  all.insert(all.end(), Call.Args.begin(), Call.Args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = Call.Env;
  if (Call.Path) added.push_back("PATH=" + *Call.Path);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(added.begin(), added.end(),
                     [&](const std::string& a) { return a.rfind(name, 0) == 0; }))
      env.push_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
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
  if (!Call.Folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, Call.Folder.c_str());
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

int WaitForCapture(TRunningCapture& Running) {
  int status = 0;
  waitpid(Running.Pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
