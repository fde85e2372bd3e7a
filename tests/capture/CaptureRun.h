// Running the capture tool as a user does: a process with arguments, a data
// directory, and the files, output and exit code it leaves.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr std::int64_t kFrameBytes = 640 * 480 * 3;
constexpr std::int64_t kWavHeader = 44;
constexpr std::int64_t kSoundBytesPerTick = 480 * 4;

// A new, empty folder of this test process's own.
std::string FreshDir(const std::string& name);
// A readable closing picture, so the show ends on its last stage.
void WriteEndBmp(const std::string& dir);

struct TCaptureCall {
  std::string Program = ORB_CAPTURE;  // the program run: the capture tool, or the show
  std::vector<std::string> Args;
  std::optional<std::string> Path;  // replaces PATH
  std::vector<std::string> Env;     // "NAME=value" entries added to the environment
  std::string Folder;               // a folder to run in; empty: ours
  int Cwd = -1;                     // POSIX: a folder's descriptor to run in; -1: ours
  int Stdin = -1;                   // -1: nothing to read
  int Stdout = -1;                  // -1: a pipe the run counts (and hashes)
  bool Digest = false;  // a digest of each whole frame of standard output
  // POSIX: runs the tool as the last arguments of this command (a shell that
  // sets a limit first, say).
  std::vector<std::string> Wrapper;
};

struct ToolRun {
  int exitCode = -1;  // 128 + N for a death by signal N
  std::int64_t stdoutBytes = 0;
  std::vector<std::uint64_t> frameDigests;  // FrameDigest of each frame, when asked for
  std::string err;
};

// A running capture: its process and where its standard error goes.
struct TRunningCapture {
#if defined(_WIN32)
  void* Process = nullptr;  // its handle
  unsigned long Id = 0;
#else
  pid_t Pid = -1;
#endif
  int StdoutRead = -1;  // our end of its output pipe, or -1
  std::string ErrFile;
};
TRunningCapture StartCapture(const TCaptureCall& Call);
// Reads its output to the end, waits for it and collects what it left.
ToolRun FinishCapture(TRunningCapture& Running, bool Digest = false);
ToolRun RunCapture(const TCaptureCall& Call);
// Runs the tool with Args; standard output is counted, not kept, and each
// whole frame of it digested if Digest. Path, if given, replaces PATH.
ToolRun Capture(const std::vector<std::string>& args, std::optional<std::string> path = {},
                bool digest = false);
// Waits for the tool to end: its exit code (128 + N for a death by signal N).
int WaitForCapture(TRunningCapture& Running);
#if defined(_WIN32)
// Presses Ctrl+C at the console the tool runs in; false if there was none
// to attach to (the tool has gone, or is going).
bool PressCtrlC(const TRunningCapture& Running);
#endif

std::vector<std::uint8_t> ReadAll(const std::string& path);
std::string Slurp(const std::string& path);
void Put(const std::string& path, const std::string& text);
// Whether the tool's temporary file for an output is in the folder.
bool HasTemporary(const std::string& dir);
// Waits (a while at most) until the folder holds Count of them.
bool TemporariesAppear(const std::string& Dir, std::size_t Count);

// What the tests of the outputs capture: kTicks ticks, as raw frames or as
// sound, from a data folder whose show ends (closing picture and music),
// or, without the picture, never does.
constexpr int kTicks = 5;
constexpr std::int64_t kRawBytes = kTicks * kFrameBytes;
constexpr std::int64_t kWavBytes = kWavHeader + (kTicks + 1) * kSoundBytesPerTick;
std::string DataDir(bool withEnd = true);
// Files the tool may have left in a folder, finished or not.
std::vector<std::string> Leftovers(const std::string& dir);
// FNV-1a over bytes, for a file that must be the very one every build makes.
std::uint64_t ByteDigest(const std::vector<std::uint8_t>& Bytes);
#if !defined(_WIN32)
// Runs a program found on PATH with Args, its output into OutFile (if not
// empty); gives its exit code.
int RunTool(const std::vector<std::string>& Args, const std::string& OutFile = "");
// Decodes a video's pictures into rgb24 frames, or its sound into s16le, in
// a file; true on success.
bool DecodeVideo(const std::string& Video, const std::string& RawOut);
bool DecodeSound(const std::string& Video, const std::string& PcmOut);
// What ffprobe says of one stream of a file: "key=value" lines.
std::string Probe(const std::string& file, const char* stream, const char* entries);
double Field(const std::string& probe, const std::string& key);
#endif
