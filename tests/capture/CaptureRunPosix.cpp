/*
 * Starts and reaps processes on POSIX systems. StartCapture prepares arguments and environment,
 * forks, and learns over a close-on-exec pipe whether the exec succeeded; WaitForCapture later
 * collects the exit status. RunTool is a shorter path that spawns a program and waits for it, and
 * DecodeVideo, DecodeSound and Probe use it to run ffmpeg and ffprobe. Field picks a number out of
 * Probe's text.
 */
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
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace {
// Ends a child that could not become the tool, after telling its parent why
// on Report.
[[noreturn]] void CannotStart(int Report) {
  // Saved first, since write can change errno.
  const int error = errno;
  (void)!write(Report, &error, sizeof error);
  // Unlike exit, this skips the exit handlers and buffered output the child copied from its
  // parent.
  _exit(127);
}
}  // namespace

TRunningCapture StartCapture(const TCaptureCall& Call) {
  std::vector<std::string> all = Call.Wrapper;
  for (std::string& a : OwnProgram({Call.Program})) all.push_back(std::move(a));
  all.insert(all.end(), Call.Args.begin(), Call.Args.end());
  // These pointers reach into the strings of all, which must not change from here on. The arrays
  // are built before the fork because allocating in the child is unsafe if the parent has other
  // threads.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = Call.Env;
  if (Call.Path) added.push_back("PATH=" + *Call.Path);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Keeping the "=" in the name makes the match exact: an added PATH= replaces the inherited
    // PATH= but leaves PATHEXT= alone.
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
  // The counter gives each run its own folder, so captures running side by side keep separate
  // error files.
  r.ErrFile = FreshDir("stderr-" + std::to_string(++runs)) + "/err";
  const auto fail = [](const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
  };
  const int errFile = open(r.ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (errFile < 0) fail(r.ErrFile, errno);
  int out[2] = {-1, -1};
  if (Call.Stdout < 0 && pipe2(out, O_CLOEXEC) != 0) fail("pipe", errno);
  // A child that cannot become the tool says why on this pipe, which a
  // successful exec closes, so that its test fails at once instead of
  // waiting on a tool that never came. posix_spawn cannot tell everywhere:
  // under qemu-user its child is an ordinary fork, and it returns before
  // the exec has failed.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) fail("pipe", errno);
  r.Pid = fork();
  if (r.Pid == 0) {
    // Only what is safe between fork and exec.
    if (Call.Cwd >= 0 && fchdir(Call.Cwd) != 0) CannotStart(report[1]);
    // Comes after the change to Cwd, so a relative Folder starts from there. A relative program
    // path is likewise resolved in the new folder.
    if (!Call.Folder.empty() && chdir(Call.Folder.c_str()) != 0) CannotStart(report[1]);
    const int in = Call.Stdin >= 0 ? Call.Stdin : open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) CannotStart(report[1]);
    // The copies dup2 makes lack close-on-exec, so they survive the exec while the pipe ends
    // opened above close.
    if (dup2(Call.Stdout >= 0 ? Call.Stdout : out[1], 1) < 0) CannotStart(report[1]);
    if (dup2(errFile, 2) < 0) CannotStart(report[1]);
    execve(argv[0], argv.data(), envp.data());
    CannotStart(report[1]);
  }
  // Keeps fork's error before the close calls can change errno; a report from the child overwrites
  // it.
  int error = errno;
  close(errFile);
  if (out[1] >= 0) close(out[1]);
  // With this end still open here, the read below would never see the end of the pipe after a
  // successful exec.
  close(report[1]);
  ssize_t told = 0;
  if (r.Pid > 0)
    while ((told = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
  close(report[0]);
  if (r.Pid < 0 || told > 0) {
    // Reaps the child that failed to exec, so it does not linger as a zombie.
    if (r.Pid > 0) waitpid(r.Pid, nullptr, 0);
    if (out[0] >= 0) close(out[0]);
    fail("cannot start " + all[0], error);
  }
  // Stays -1 when the caller supplied Stdout, which tells FinishCapture there is nothing to read.
  r.StdoutRead = out[0];
  return r;
}

// Call once per run, as waitpid releases the process. Death by SIGKILL, signal 9, gives 137.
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
  // posix_spawnp returns its error instead of setting errno. A tool killed by a signal also gives
  // -1, unlike in WaitForCapture.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DecodeVideo(const std::string& Video, const std::string& RawOut) {
  // The "file:" prefix stops ffmpeg from reading a colon in the name as a protocol, and "-" sends
  // the frames to standard output, which RunTool directs into RawOut.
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
  // The exit code is not passed on; if ffprobe writes nothing, the text is empty and Field gives
  // NAN.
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
  // Parsing stops at the first character that cannot belong to a number, so "rate=25/1" gives 25
  // for the key rate.
  return at == std::string::npos ? NAN : std::atof(probe.c_str() + at + key.size() + 1);
}
