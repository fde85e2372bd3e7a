// What the live-window tests need around the show: a virtual X server of a
// given screen size, the show and the capture tool as child processes, and a
// look at the show's window through Xlib.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A private Xvfb on the first free display number.
class TXServer {
 public:
  static bool Installed();
  // Added to the server's command line, before Start ("-extension", "MIT-SHM").
  std::vector<std::string> ExtraArguments;
  // Starts the server with a screen of Depth bits a pixel and connects to
  // it; on failure Error says why.
  bool Start(int Width, int Height, std::string& Error, int Depth = 24);
  ~TXServer();

  // Ends the server at once, as a crash would; our own connection goes
  // first, so nothing here touches the dead server afterwards.
  void Kill();

  Display* Connection() const { return dpy_; }
  pid_t Pid() const { return pid_; }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  Display* dpy_ = nullptr;
  std::string name_;
};

// A child process with its own working directory and environment.
class TChild;

class TChild {
 public:
  // Env holds "NAME=value" entries that replace or add to ours; a bare
  // "NAME" removes it. Standard output and error go to the file ErrPath.
  // The child starts as a user's shell starts it, with SIGINT, SIGTERM and
  // SIGHUP taken by default whatever this process was given; only the
  // signals in Blocked start out blocked: one sent at once waits until the
  // program lets it in. Once a child is reaped, the next may be spawned;
  // false while one still runs.
  bool Spawn(const std::vector<std::string>& Argv, const std::string& Dir,
             const std::vector<std::string>& Env, const std::string& ErrPath,
             const std::vector<int>& Blocked = {});
  ~TChild();

  pid_t Pid() const { return pid_; }
  bool Running();
  void Signal(int Sig);
  // Waits up to Seconds; returns the exit code, or nothing if the child is
  // still running or was ended by a signal (which WaitStatus then tells).
  std::optional<int> Wait(double Seconds);
  int WaitStatus() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// Whether Holds comes true within Seconds while Child runs, however late a
// loaded machine lets it come; looked at every EveryMs milliseconds (a few
// by default, more where each look grabs a large picture).
bool HoldsWhileRunning(TChild& Child, double Seconds, const std::function<bool()>& Holds,
                       int EveryMs = 5);

// A weston compositor on an X server: its x11 backend makes windows of the
// server its outputs, drawn by the pixman renderer, so that what weston
// shows is read back as their pictures. No panel, no animations, no screen
// lock, the desktop one colour (kDesktop).
class TWeston {
 public:
  static constexpr std::uint32_t kDesktop = 0x204060;
  // Weston's pointer stands in the bottom-left corner of the first output,
  // drawn within this many pixels of it, which pictures of the output are
  // read past.
  static constexpr int kPointerReach = 32;
  static bool NearPointer(int X, int Y, int Height) {
    return X < kPointerReach && Y >= Height - kPointerReach;
  }
  static bool Installed();
  // Starts weston with Outputs outputs of Width by Height, side by side on
  // the X server from its left edge, its runtime folder and configuration
  // in Dir; waits until it takes clients. The X screen must be kMargin wider
  // than the outputs. On failure Error says why.
  static constexpr int kMargin = 32;
  bool Start(const TXServer& X, int Width, int Height, int Outputs, const std::string& Dir,
             std::string& Error);
  ~TWeston();
  // What a client's environment needs to reach this compositor and
  // nothing else: no X display.
  std::vector<std::string> ClientEnv() const;
  // The X window of output N (0 first).
  Window Output(int N) const { return outputs_.at(N); }

 private:
  std::unique_ptr<TChild> weston_;
  std::string runtime_, socket_;
  std::vector<Window> outputs_;
};

// The top-level window with this name, mapped; waits up to Seconds.
std::optional<Window> FindMappedWindow(Display* Dpy, const std::string& Name,
                                       double Seconds);
// The same, mapped or not, looked for once.
std::optional<Window> FindNamedWindow(Display* Dpy, const std::string& Name);

struct TWindowFacts {
  int Left = 0, Top = 0, Width = 0, Height = 0, Border = 0;
  bool ChildOfRoot = false;
  bool OverrideRedirect = false;
  bool Viewable = false;
  std::optional<unsigned long> MotifDecorations;  // set when the hint asks
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;  // 0: none
};
TWindowFacts ReadWindowFacts(Display* Dpy, Window W);

// The window's picture as rgb24, rows top-down; empty if it cannot be read.
std::vector<std::uint8_t> GrabWindow(Display* Dpy, Window W);

// A W by H picture of the show taken apart: the 640x480 frame that fills
// an area of AreaW by AreaH at (Left, Top), each pixel of the area the
// frame's pixel under its centre, (2x + 1) * 640 / (2 * AreaW) across and
// the same down, and everything around it black. Empty when it is not so.
std::vector<std::uint8_t> PictureInArea(const std::vector<std::uint8_t>& Shot, int W, int H,
                                        int Left, int Top, int AreaW, int AreaH);
// The same for a magnified show: the frame's pixels are Scale by Scale
// blocks from (Left, Top) on, each of one colour.
std::vector<std::uint8_t> UnblockPicture(const std::vector<std::uint8_t>& Shot, int W, int H,
                                         int Scale, int Left, int Top);

// The window manager's close request, and keys.
void SendCloseRequest(Display* Dpy, Window W);
void SendAltF4(Display* Dpy, Window W);
// Return pressed and released, as a message box takes it.
void PressReturn(Display* Dpy, Window W);
// A key pressed and released in the window, which has the focus first.
void PressKey(Display* Dpy, Window W, KeySym Key);

// The show's tick log (ORB_TICK_LOG) as read back: a line for each tick,
// and the last line, on the message polls, once the window layer has gone.
struct TTick {
  std::int64_t Number, Due, Start, End, Cpu;
};
struct TTickLog {
  std::vector<TTick> Ticks;
  bool Closed = false;  // the last line was written
  std::int64_t Polls = 0, FirstPoll = 0, LastPoll = 0;
};
TTickLog ReadTickLog(const std::string& Path);

// Runs the capture tool Exe on Dir and hands over each 640x480 rgb24 frame
// it writes; true when it wrote whole frames and ended well.
bool ForEachCapturedFrame(const std::string& Exe, const std::string& Dir,
                          const std::function<void(const std::vector<std::uint8_t>&)>& Visit);

std::string MakeTempDir();
// A copy of the program Exe in Dir/bin, so that no data folder lies beside
// it and the show reads only what its working directory holds; empty on
// failure.
std::string CopyProgram(const std::string& Exe, const std::string& Dir);
std::string ReadFile(const std::string& Path);

// A fresh temporary folder, Dir, holding copies of the music module Tune and
// the closing picture End under the names the show opens, and of the
// program Exe in its bin/ (CopyProgram), whose path goes to ExeCopy. False
// when any of it cannot be made.
bool MakeShowDir(const std::string& Exe, const std::string& Tune, const std::string& End,
                 std::string& Dir, std::string& ExeCopy);
