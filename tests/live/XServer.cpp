/*
 * Gives the live tests a private X server, child processes they can start and end, an optional
 * nested weston, and ways to read a window's geometry, hints and pixels. A test starts the server
 * first, since its display name goes into a child's environment and its connection is what the
 * window helpers take. Waits are polls against a steady clock with a time limit, so a program that
 * hangs becomes a false, an empty value or an error text. The process classes own their pids and
 * end what they started on destruction. Xlib errors are ignored for the whole process once a
 * server is started, so a window that vanishes shows up as a failed call or an empty result.
 */
#include "tests/live/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/Unit1.h"
#include "show/StageScript.h"
#include "tests/OwnPrograms.h"

// The environment of this process, from which Spawn builds each child's.
extern char** environ;

namespace {
using TClock = std::chrono::steady_clock;

// Also the limit for weston's windows, for its socket and desktop together, and for its ending
// when told to.
constexpr int kXvfbStartSeconds = 20;

// The program's file as the shell would find it; empty when it is not there.
std::string FindOnPath(const char* Program) {
  // An empty entry in PATH, which a shell takes as the current folder, is skipped here, and an
  // unset PATH finds nothing.
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + Program).c_str(), X_OK) == 0) return dir + "/" + Program;
  return {};
}

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

// The step between two looks in the polling loops: short enough not to slow a test, long enough
// not to keep a processor busy.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Xlib's default handler ends the process on a protocol error, for example
// when the window goes away between two calls.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool TXServer::Installed() { return !FindOnPath("Xvfb").empty(); }

// Forks Xvfb, reads the display number it picked from a pipe, and connects to it. After a failure
// past the fork pid_ stays set, so the destructor still ends and reaps the server.
bool TXServer::Start(int Width, int Height, std::string& Error, int Depth) {
  XSetErrorHandler(IgnoreXErrors);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Error = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string screen =
      std::to_string(Width) + "x" + std::to_string(Height) + "x" + std::to_string(Depth);
  // The 3 after -displayfd is the descriptor onto which the child duplicates the pipe's write end.
  // With -noreset the server keeps its state when its last client leaves, where it would otherwise
  // reset between two programs of a test.
  std::vector<std::string> args = {"Xvfb",  "-displayfd", "3",   "-screen",  "0",
                                   screen,  "-nolisten",  "tcp", "-noreset"};
  args.insert(args.end(), ExtraArguments.begin(), ExtraArguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go away from here until the
  // exec.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // With our copy of the write end closed, the server's early death ends the pipe: read then
  // returns 0 and the loop stops at once instead of running into its timeout.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    Error = "fork: " + std::string(std::strerror(errno));
    return false;
  }
  // The server writes its display number once it takes connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The limit holds for each wait for a byte, not for the whole number. The digits are gathered up
  // to the newline: "7" and a newline make the name ":7".
  while (poll(&p, 1, kXvfbStartSeconds * 1000) == 1) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    Error = "Xvfb did not start";
    return false;
  }
  name_ = ":" + number;
  dpy_ = XOpenDisplay(name_.c_str());
  if (dpy_ == nullptr) {
    Error = "cannot connect to Xvfb on " + name_;
    return false;
  }
  // A window manager would have made this atom; the show's window carries
  // its decoration hint only where it exists.
  XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
  XSync(dpy_, False);
  return true;
}

// Resetting both fields leaves the destructor, or a second Kill, nothing to do. The waitpid
// returns once the server is really gone, so a test may look at the effects straight away.
void TXServer::Kill() {
  if (dpy_ != nullptr) XCloseDisplay(dpy_);
  dpy_ = nullptr;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

// Xvfb has been seen to take SIGTERM and stay in its loop: after 10 s it is
// killed, so that a test ends rather than waits for it until its timeout.
TXServer::~TXServer() {
  if (dpy_ != nullptr) XCloseDisplay(dpy_);
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // waitpid gives 0 while the server still runs; its pid, or an error, ends the loop.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Builds the environment and arguments before the fork, so that the child has only system calls
// left to make before it becomes the program. True means that the exec succeeded, not that the
// program has got anywhere yet.
bool TChild::Spawn(const std::vector<std::string>& Argv, const std::string& Dir,
                   const std::vector<std::string>& Env, const std::string& ErrPath,
                   const std::vector<int>& Blocked) {
  // One child at a time; the next once the last is reaped.
  if (pid_ > 0 && !reaped_) return false;
  reaped_ = false;
  status_ = 0;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // The changes apply in order. "HOME=/x" drops the entries that begin with "HOME=" and adds
  // itself; a bare "DISPLAY" has no '=', so its whole text is the name and nothing is added.
  // Comparing with the '=' included keeps a longer name, such as DISPLAY_2, from being dropped
  // too.
  for (const std::string& change : Env) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) {
      return e.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = Argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A child that cannot become the program says why on this pipe, which a
  // successful exec closes: Spawn then fails at once, where the test would
  // otherwise wait for a window that never comes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Blocked here before the fork, so that the child has them blocked from
  // its first moment; ours are put back at once.
  sigset_t blocked, ours;
  sigemptyset(&blocked);
  for (int sig : Blocked) sigaddset(&blocked, sig);
  pthread_sigmask(SIG_BLOCK, &blocked, &ours);
  pid_ = fork();
  // This also holds when the fork failed and pid_ is -1: our own mask must come back either way.
  if (pid_ != 0) pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  if (pid_ == 0) {
    // As a user's shell starts it, whatever this process was given (a
    // background job ignores SIGINT, nohup SIGHUP), which the show would
    // keep: the requests to end taken as by default, and only the signals
    // asked for blocked.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &byDefault, nullptr);
    // Replaces the mask rather than adding to it, which drops whatever this process itself had
    // blocked. It comes after the default actions are set, so a signal let in here meets those.
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    const int err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // execve does no PATH search, so Argv[0] must be a path, and a relative one counts from Dir,
    // since the chdir comes first. Output and errors share one open file and so one position in
    // it: neither overwrites the other.
    if (err >= 0 && chdir(Dir.c_str()) == 0 && dup2(err, 1) >= 0 && dup2(err, 2) >= 0)
      execve(argv[0], argv.data(), envp.data());
    // Reached only when a step above failed; errno is that step's, be it the open, the chdir, a
    // dup2 or the exec.
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  // Our copy of the write end has to go before the read, which would otherwise wait forever after
  // a successful exec.
  close(report[1]);
  int error = 0;
  ssize_t told;
  // Returns 0 bytes once the exec has closed the child's end, or the child's errno if it could not
  // start; an interrupted read is tried again.
  while ((told = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // The failed child is reaped here, so the same object can Spawn again.
  if (pid_ > 0 && told > 0) {
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
    return false;
  }
  return pid_ > 0;
}

// A child still running is killed outright and waited for, so that neither it nor a zombie
// outlives the test.
TChild::~TChild() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// This is where an ended child is normally reaped and its status kept. Once reaped_ is set the pid
// is not used again, since the system may give it to another process.
bool TChild::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

// A child that has ended but is not yet reaped still holds its pid, so the signal cannot hit a
// stranger.
void TChild::Signal(int Sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, Sig);
}

// Running is asked before the clock, so a child that has already ended gives its exit code even
// with Seconds at 0. One that was never started gives nothing.
std::optional<int> TChild::Wait(double Seconds) {
  const auto start = TClock::now();
  while (Running()) {
    if (SecondsSince(start) > Seconds) return std::nullopt;
    Pause();
  }
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

bool TWeston::Installed() { return !FindOnPath("weston").empty(); }

// Goes in three steps: the outputs are found as X windows and set side by side, the socket is
// awaited, and then each output is looked at until it shows the plain desktop. The last two steps
// share one time limit.
bool TWeston::Start(const TXServer& X, int Width, int Height, int Outputs,
                    const std::string& Dir, std::string& Error) {
  runtime_ = Dir + "/runtime";
  socket_ = "wayland-orb";
  std::filesystem::create_directory(runtime_);
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  char colour[16];
  // The alpha goes in front as ff: kDesktop, 0x204060, becomes "0xff204060", which with its end
  // fits the 16 bytes.
  std::snprintf(colour, sizeof colour, "0xff%06x", kDesktop);
  const std::string config = Dir + "/weston.ini";
  std::ofstream(config) << "[core]\nidle-time=0\n"
                        << "[shell]\nbackground-color=" << colour
                        << "\npanel-position=none\nlocking=false\nanimation=none\n"
                           "close-animation=none\nstartup-animation=none\nfocus-animation=none\n";
  weston_ = std::make_unique<TChild>();
  if (!weston_->Spawn({FindOnPath("weston"), "--backend=x11-backend.so", "--use-pixman",
                       "--width=" + std::to_string(Width), "--height=" + std::to_string(Height),
                       "--output-count=" + std::to_string(Outputs), "--socket=" + socket_,
                       "--config=" + config, "--idle-time=0"},
                      Dir, {"DISPLAY=" + X.Name(), "XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY"},
                      Dir + "/weston.log")) {
    Error = "cannot start weston";
    return false;
  }
  // Its outputs come up as windows on the X server, then its socket.
  Display* dpy = X.Connection();
  // Each output is known by its title, which carries its number. Output n goes to n * Width: with
  // a Width of 800, to 0, 800 and so on, so that the margin for the pointer is left free on the
  // right.
  for (int n = 0; n < Outputs; ++n) {
    const std::optional<Window> w = FindMappedWindow(
        dpy, "Weston Compositor - screen" + std::to_string(n), kXvfbStartSeconds);
    if (!w) {
      Error = "weston showed no output " + std::to_string(n) + ":\n" + ReadFile(Dir + "/weston.log");
      return false;
    }
    outputs_.push_back(*w);
    XMoveWindow(dpy, *w, n * Width, 0);
  }
  const auto start = TClock::now();
  // Weston's own end stops the wait early, and its log goes into Error.
  while (access((runtime_ + "/" + socket_).c_str(), F_OK) != 0) {
    if (SecondsSince(start) > kXvfbStartSeconds || !weston_->Running()) {
      Error = "weston takes no clients:\n" + ReadFile(Dir + "/weston.log");
      return false;
    }
    Pause();
  }
  // Once the desktop is drawn on every output, weston's pointer is moved
  // from wherever it stood to the bottom-left corner of the first output,
  // until nothing but the desktop is seen away from there.
  const auto drawn = [&](int N, bool PointerAway) {
    const std::vector<std::uint8_t> shot = GrabWindow(dpy, outputs_[N]);
    // A picture that could not be taken, or of another size, counts as not yet drawn; the indexing
    // below relies on the size.
    if (shot.size() != std::size_t{3} * Width * Height) return false;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const std::uint8_t* p = &shot[(static_cast<std::size_t>(y) * Width + x) * 3];
        // The colour is taken apart byte by byte: 0x204060 must read as 0x20, 0x40, 0x60.
        const bool desktop = p[0] == (kDesktop >> 16 & 0xFF) && p[1] == (kDesktop >> 8 & 0xFF) &&
                             p[2] == (kDesktop & 0xFF);
        if (!desktop && !(PointerAway && NearPointer(x, y, Height))) return false;
      }
    return true;
  };
  // Weston takes the pointer's motion within an output relative to where
  // it was, but its entry into an output where it comes in: so it comes in
  // from the X screen's margin beyond the outputs.
  for (int n = 0; n < Outputs;) {
    // Repeated with each look until the first output is plain, as a motion sent too early may not
    // have been taken in. Two outputs 800 wide put the pointer at 1600 + 16, inside the 32 pixels
    // of margin, before it enters at the corner. The later outputs are only looked at.
    if (n == 0) {
      XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, Width * Outputs + kMargin / 2, 0);
      XSync(dpy, False);
      Pause();
      XWarpPointer(dpy, None, outputs_[0], 0, 0, 0, 0, 0, Height - 1);
      XSync(dpy, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (drawn(n, true)) {
      ++n;
    } else if (SecondsSince(start) > kXvfbStartSeconds) {
      Error = "weston's desktop is not plain on output " + std::to_string(n);
      return false;
    }
  }
  return true;
}

// If weston outstays the wait, the TChild destructor, which runs when weston_ is released, kills
// it.
TWeston::~TWeston() {
  if (weston_ == nullptr) return;
  weston_->Signal(SIGTERM);
  weston_->Wait(kXvfbStartSeconds);
}

// In the form Spawn takes: the two bare names are removed from the client's environment.
std::vector<std::string> TWeston::ClientEnv() const {
  return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_, "DISPLAY",
          "SDL_VIDEODRIVER"};
}

namespace {
// The title as WM_NAME holds it, whatever its encoding, or else as
// _NET_WM_NAME does (weston names its outputs so alone).
std::string WindowName(Display* Dpy, Window W) {
  XTextProperty text{};
  std::string name;
  if (XGetWMName(Dpy, W, &text) && text.value != nullptr) {
    name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  // True asks for the atom only if it exists already; None then means that no window can carry the
  // property.
  const Atom netName = XInternAtom(Dpy, "_NET_WM_NAME", True);
  if (name.empty() && netName != None &&
      XGetTextProperty(Dpy, W, &text, netName) && text.value != nullptr) {
    name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return name;
}

// Looks through the root's direct children only, from the bottom of the stack up, and takes the
// first match. A window that goes away during the search fails its calls and is passed over.
std::optional<Window> FindTopLevel(Display* Dpy, const std::string& Name, bool Mapped) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (WindowName(Dpy, children[i]) == Name &&
          (!Mapped ||
           (XGetWindowAttributes(Dpy, children[i], &a) && a.map_state == IsViewable)))
        found = children[i];
    }
    // The list belongs to Xlib and is freed whether or not a match was found.
    if (children != nullptr) XFree(children);
  }
  return found;
}
}  // namespace

// Holds is asked first, so a condition already true counts even if the child has ended, and there
// is at least one look even with Seconds at 0.
bool HoldsWhileRunning(TChild& Child, double Seconds, const std::function<bool()>& Holds,
                       int EveryMs) {
  const auto start = TClock::now();
  while (!Holds()) {
    if (!Child.Running() || SecondsSince(start) > Seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(EveryMs));
  }
  return true;
}

std::optional<Window> FindMappedWindow(Display* Dpy, const std::string& Name,
                                       double Seconds) {
  const auto start = TClock::now();
  // The search runs at least once, even with Seconds at 0.
  do {
    if (std::optional<Window> found = FindTopLevel(Dpy, Name, true)) return found;
    Pause();
  } while (SecondsSince(start) < Seconds);
  return std::nullopt;
}

std::optional<Window> FindNamedWindow(Display* Dpy, const std::string& Name) {
  return FindTopLevel(Dpy, Name, false);
}

// A window that cannot be read gives the default facts, so it shows as not viewable and 0 by 0.
TWindowFacts ReadWindowFacts(Display* Dpy, Window W) {
  TWindowFacts f;
  XWindowAttributes a;
  if (!XGetWindowAttributes(Dpy, W, &a)) return f;
  Window child;
  // Translates the window's own origin, which lies inside its border: a window placed at 10 with a
  // border of 2 gives a Left of 12.
  XTranslateCoordinates(Dpy, W, a.root, 0, 0, &f.Left, &f.Top, &child);
  f.Width = a.width;
  f.Height = a.height;
  f.Border = a.border_width;
  f.OverrideRedirect = a.override_redirect;
  f.Viewable = a.map_state == IsViewable;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(Dpy, W, &root, &parent, &children, &count)) {
    // False once something, such as a window manager's frame, stands between the window and the
    // root.
    f.ChildOfRoot = parent == root;
    if (children != nullptr) XFree(children);
  }

  // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
  const Atom motif = XInternAtom(Dpy, "_MOTIF_WM_HINTS", True);
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  constexpr unsigned long kDecorationsFlag = 1UL << 1;
  if (motif != None &&
      XGetWindowProperty(Dpy, W, motif, 0, 5, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands over format 32 items as C longs, 8 bytes each on a 64-bit system, hence the cast
    // to unsigned long and not to a 32-bit type.
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    // Flags of 2 with decorations of 0 set the fact to 0, a request for no decorations; without
    // the flag it stays empty, which is no request at all. Three items are needed for v[2] to
    // exist.
    if (format == 32 && items >= 3 && (v[0] & kDecorationsFlag)) f.MotifDecorations = v[2];
    XFree(data);
  }

  XSizeHints hints;
  long supplied = 0;
  // Sizes whose flag is not set in the hints stay 0.
  if (XGetWMNormalHints(Dpy, W, &hints, &supplied)) {
    if (hints.flags & PMinSize) {
      f.MinWidth = hints.min_width;
      f.MinHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
      f.MaxWidth = hints.max_width;
      f.MaxHeight = hints.max_height;
    }
  }
  return f;
}

std::vector<std::uint8_t> GrabWindow(Display* Dpy, Window W) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(Dpy, W, &a)) return {};
  // The server refuses this for a window that is not viewable or reaches beyond the screen; the
  // result is then null and the picture empty.
  XImage* image = XGetImage(Dpy, W, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(a.width) * a.height * 3);
  // The usual 32-bit little-endian layout is read straight from the image:
  // a pixel at a time through XGetPixel makes a large window's picture take
  // seconds under the sanitizers, and too few pictures of the show.
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
      image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
    for (int y = 0; y < a.height; ++y) {
      // Rows are stepped by bytes_per_line, which may include padding. In a row, the pixel
      // 0x204060 lies as 60 40 20 and a spare byte, so red is read from offset 2 and blue from
      // offset 0.
      const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                        static_cast<std::size_t>(y) * image->bytes_per_line;
      for (int x = 0; x < a.width; ++x)
        rgb.insert(rgb.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
    XDestroyImage(image);
    return rgb;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back(static_cast<std::uint8_t>((p & image->red_mask) >> 16));
      rgb.push_back(static_cast<std::uint8_t>((p & image->green_mask) >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p & image->blue_mask));
    }
  XDestroyImage(image);
  return rgb;
}

// Works backwards from the screen: each pixel of the area is mapped to the frame's pixel it should
// show, the first one seen sets that pixel, and the others must agree with it. Where the area is
// smaller than the frame, frame pixels that no screen pixel maps to stay black in the result.
std::vector<std::uint8_t> PictureInArea(const std::vector<std::uint8_t>& Shot, int W, int H,
                                        int Left, int Top, int AreaW, int AreaH) {
  constexpr int kWidth = 640, kHeight = 480;
  // The size must match exactly, as px indexes Shot without a check of its own.
  if (Shot.size() != static_cast<std::size_t>(W) * H * 3 || AreaW <= 0 || AreaH <= 0) return {};
  std::vector<std::uint8_t> frame(std::size_t{kWidth} * kHeight * 3);
  std::vector<bool> taken(std::size_t{kWidth} * kHeight);
  auto px = [&](int x, int y) { return &Shot[(static_cast<std::size_t>(y) * W + x) * 3]; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dx = x - Left, dy = y - Top;
      const std::uint8_t* p = px(x, y);
      if (dx < 0 || dy < 0 || dx >= AreaW || dy >= AreaH) {
        if (p[0] || p[1] || p[2]) return {};
        continue;
      }
      // In integers, the centre of a pixel is (2 * dx + 1) / 2. For an AreaW of 1280, dx 0 and 1
      // give 640 / 2560 and 1920 / 2560, both 0, and dx 2 gives 3200 / 2560, which is 1: blocks
      // two pixels wide.
      const std::size_t at =
          static_cast<std::size_t>((2 * dy + 1) * kHeight / (2 * AreaH)) * kWidth +
          static_cast<std::size_t>((2 * dx + 1) * kWidth / (2 * AreaW));
      std::uint8_t* f = &frame[at * 3];
      // A separate flag is needed because a black pixel in frame could as well be one not yet
      // written.
      if (!taken[at])
        std::copy(p, p + 3, f);
      else if (!std::equal(p, p + 3, f))
        return {};
      taken[at] = true;
    }
  return frame;
}

// Scale 2 means an area of 1280 by 960. A Scale of 0 or less makes the area empty, and so the
// result.
std::vector<std::uint8_t> UnblockPicture(const std::vector<std::uint8_t>& Shot, int W, int H,
                                         int Scale, int Left, int Top) {
  return PictureInArea(Shot, W, H, Left, Top, 640 * Scale, 480 * Scale);
}

// Sends the message straight to the client that made the window, which an empty event mask means.
// The atom in l[0] is what tells a close request from the other WM_PROTOCOLS messages.
void SendCloseRequest(Display* Dpy, Window W) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = W;
  e.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, W, False, NoEventMask, &e);
  // XSendEvent only queues the request in Xlib's buffer; without the flush it could stay there
  // while the test waits.
  XFlush(Dpy);
}

namespace {
// State holds the modifiers down just before the event, as in a real key event. The event goes to
// whoever selected this kind of key event on the window, or else on its ancestors. Callers flush
// after their last key.
void SendKey(Display* Dpy, Window W, int Type, KeySym Sym, unsigned State) {
  XEvent e{};
  e.xkey.type = Type;
  e.xkey.display = Dpy;
  e.xkey.window = W;
  e.xkey.root = DefaultRootWindow(Dpy);
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.state = State;
  e.xkey.keycode = XKeysymToKeycode(Dpy, Sym);
  XSendEvent(Dpy, W, True, Type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
}
}  // namespace

// Alt's own press carries no modifier, as it is not down yet; the events after it carry Mod1Mask,
// Alt's release included.
void SendAltF4(Display* Dpy, Window W) {
  XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
  SendKey(Dpy, W, KeyPress, XK_Alt_L, 0);
  SendKey(Dpy, W, KeyPress, XK_F4, Mod1Mask);
  SendKey(Dpy, W, KeyRelease, XK_F4, Mod1Mask);
  SendKey(Dpy, W, KeyRelease, XK_Alt_L, Mod1Mask);
  XFlush(Dpy);
}

void PressKey(Display* Dpy, Window W, KeySym Key) {
  XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
  SendKey(Dpy, W, KeyPress, Key, 0);
  SendKey(Dpy, W, KeyRelease, Key, 0);
  XFlush(Dpy);
}

// Unlike PressKey, leaves the input focus where it is.
void PressReturn(Display* Dpy, Window W) {
  SendKey(Dpy, W, KeyPress, XK_Return, 0);
  SendKey(Dpy, W, KeyRelease, XK_Return, 0);
  XFlush(Dpy);
}

// May be called again and again while the show writes: a log that is not there yet reads as no
// ticks and not closed.
TTickLog ReadTickLog(const std::string& Path) {
  TTickLog log;
  std::istringstream in(ReadFile(Path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    if (line.rfind("# polls", 0) == 0) {
      std::string hash, polls, first, last;
      // Words and numbers alternate: "# polls 500 first 3 last 900" gives 500, 3 and 900, the
      // words being read and dropped.
      f >> hash >> polls >> log.Polls >> first >> log.FirstPoll >> last >> log.LastPoll;
      log.Closed = true;
    } else if (!line.empty() && line[0] != '#') {
      // A line cut short still counts as a tick, with its missing fields 0. Other lines that begin
      // with '#' are skipped.
      TTick t{};
      f >> t.Number >> t.Due >> t.Start >> t.End >> t.Cpu;
      log.Ticks.push_back(t);
    }
  }
  return log;
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/orb-live-XXXXXX";
  // mkdtemp writes the chosen letters over the X's in the string itself, so pattern is then the
  // folder's name. The folder is open to its owner alone, and removing it is left to the caller.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string CopyProgram(const std::string& Exe, const std::string& Dir) {
  std::error_code ec;
  const std::filesystem::path bin = std::filesystem::path(Dir) / "bin";
  std::filesystem::create_directories(bin, ec);
  const std::filesystem::path copy = bin / std::filesystem::path(Exe).filename();
  // A file already at the target is an error, not overwritten. The copy takes the program's
  // permissions with it and so stays executable.
  if (ec || !std::filesystem::copy_file(Exe, copy, ec) || ec) return {};
  return copy.string();
}

// Dir is set before the copying starts, so after a false it may name a folder that the caller
// still has to remove.
bool MakeShowDir(const std::string& Exe, const std::string& Tune, const std::string& End,
                 std::string& Dir, std::string& ExeCopy) {
  Dir = MakeTempDir();
  if (Dir.empty()) return false;
  std::error_code ec;
  std::filesystem::copy_file(Tune, Dir + "/" + kMusicFile, ec);
  if (!ec) std::filesystem::copy_file(End, Dir + "/" + kEndPictureFile, ec);
  ExeCopy = ec ? std::string() : CopyProgram(Exe, Dir);
  return !ExeCopy.empty();
}

// Runs the tool with its output on a pipe and calls Visit between reads, so a slow Visit holds the
// tool back once the pipe is full. The frame passed is one buffer used over and over: Visit must
// copy what it wants to keep.
bool ForEachCapturedFrame(const std::string& Exe, const std::string& Dir,
                          const std::function<void(const std::vector<std::uint8_t>&)>& Visit) {
  std::vector<std::string> args = OwnProgram({Exe, "--dir", Dir, "--raw", "-"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Without this the read below would never see the end of the output.
  close(fds[1]);
  std::vector<std::uint8_t> frame(std::size_t{640} * 480 * 3);
  std::size_t have = 0;
  for (;;) {
    // A pipe gives less than a frame's 921600 bytes at a time; have counts what is gathered, and
    // each read asks for no more than the rest of the frame, so no read spans two frames.
    const ssize_t n = read(fds[0], frame.data() + have, frame.size() - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    if (have == frame.size()) {
      Visit(frame);
      have = 0;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Bytes left over from a part frame make this false. A tool that writes nothing and exits with 0
  // gives true, so a caller that needs frames must count them.
  return have == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as empty, which lets callers poll for text in a file that
// does not exist yet.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
