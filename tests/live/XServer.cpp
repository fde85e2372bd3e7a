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

extern char** environ;

namespace {
using TClock = std::chrono::steady_clock;

constexpr int kXvfbStartSeconds = 20;

bool FindOnPath(const char* Program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + Program).c_str(), X_OK) == 0) return true;
  return false;
}

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Xlib's default handler ends the process on a protocol error, for example
// when the window goes away between two calls.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool TXServer::Installed() { return FindOnPath("Xvfb"); }

bool TXServer::Start(int Width, int Height, std::string& Error) {
  XSetErrorHandler(IgnoreXErrors);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Error = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
  std::vector<std::string> args = {"Xvfb",  "-displayfd", "3",   "-screen",  "0",
                                   screen,  "-nolisten",  "tcp", "-noreset"};
  args.insert(args.end(), ExtraArguments.begin(), ExtraArguments.end());
  std::vector<char*> argv;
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
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    Error = "fork: " + std::string(std::strerror(errno));
    return false;
  }
  // The server writes its display number once it takes connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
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

void TXServer::Kill() {
  if (dpy_ != nullptr) XCloseDisplay(dpy_);
  dpy_ = nullptr;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

TXServer::~TXServer() {
  if (dpy_ != nullptr) XCloseDisplay(dpy_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool TChild::Spawn(const std::vector<std::string>& Argv, const std::string& Dir,
                   const std::vector<std::string>& Env, const std::string& ErrPath,
                   const std::vector<int>& Blocked) {
  // One child at a time; the next once the last is reaped.
  if (pid_ > 0 && !reaped_) return false;
  reaped_ = false;
  status_ = 0;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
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
  if (pid_ != 0) pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  if (pid_ == 0) {
    // As a user's shell starts it, whatever this process was given (a
    // background job ignores SIGINT, nohup SIGHUP), which the show would
    // keep: the requests to end taken as by default, and only the signals
    // asked for blocked.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &byDefault, nullptr);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    const int err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0 && chdir(Dir.c_str()) == 0 && dup2(err, 1) >= 0 && dup2(err, 2) >= 0)
      execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t told;
  while ((told = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (pid_ > 0 && told > 0) {
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
    return false;
  }
  return pid_ > 0;
}

TChild::~TChild() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool TChild::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void TChild::Signal(int Sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, Sig);
}

std::optional<int> TChild::Wait(double Seconds) {
  const auto start = TClock::now();
  while (Running()) {
    if (SecondsSince(start) > Seconds) return std::nullopt;
    Pause();
  }
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

namespace {
// The title as WM_NAME holds it, whatever its encoding.
std::string WindowName(Display* Dpy, Window W) {
  XTextProperty text{};
  std::string name;
  if (XGetWMName(Dpy, W, &text) && text.value != nullptr) {
    name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return name;
}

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
    if (children != nullptr) XFree(children);
  }
  return found;
}
}  // namespace

bool HoldsWhileRunning(TChild& Child, double Seconds, const std::function<bool()>& Holds) {
  const auto start = TClock::now();
  while (!Holds()) {
    if (!Child.Running() || SecondsSince(start) > Seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::optional<Window> FindMappedWindow(Display* Dpy, const std::string& Name,
                                       double Seconds) {
  const auto start = TClock::now();
  do {
    if (std::optional<Window> found = FindTopLevel(Dpy, Name, true)) return found;
    Pause();
  } while (SecondsSince(start) < Seconds);
  return std::nullopt;
}

std::optional<Window> FindNamedWindow(Display* Dpy, const std::string& Name) {
  return FindTopLevel(Dpy, Name, false);
}

TWindowFacts ReadWindowFacts(Display* Dpy, Window W) {
  TWindowFacts f;
  XWindowAttributes a;
  if (!XGetWindowAttributes(Dpy, W, &a)) return f;
  Window child;
  XTranslateCoordinates(Dpy, W, a.root, 0, 0, &f.Left, &f.Top, &child);
  f.Width = a.width;
  f.Height = a.height;
  f.Border = a.border_width;
  f.OverrideRedirect = a.override_redirect;
  f.Viewable = a.map_state == IsViewable;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(Dpy, W, &root, &parent, &children, &count)) {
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
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    if (format == 32 && items >= 3 && (v[0] & kDecorationsFlag)) f.MotifDecorations = v[2];
    XFree(data);
  }

  XSizeHints hints;
  long supplied = 0;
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

std::vector<std::uint8_t> UnblockPicture(const std::vector<std::uint8_t>& Shot, int W, int H,
                                         int Scale, int Left, int Top) {
  constexpr int kWidth = 640, kHeight = 480;
  if (Shot.size() != static_cast<std::size_t>(W) * H * 3) return {};
  std::vector<std::uint8_t> frame(std::size_t{kWidth} * kHeight * 3);
  auto px = [&](int x, int y) { return &Shot[(static_cast<std::size_t>(y) * W + x) * 3]; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dx = x - Left, dy = y - Top;
      const std::uint8_t* p = px(x, y);
      if (dx < 0 || dy < 0 || dx >= kWidth * Scale || dy >= kHeight * Scale) {
        if (p[0] || p[1] || p[2]) return {};
        continue;
      }
      std::uint8_t* f = &frame[(static_cast<std::size_t>(dy / Scale) * kWidth + dx / Scale) * 3];
      if (dx % Scale == 0 && dy % Scale == 0)
        std::copy(p, p + 3, f);
      else if (!std::equal(p, p + 3, f))
        return {};
    }
  return frame;
}

void SendCloseRequest(Display* Dpy, Window W) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = W;
  e.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, W, False, NoEventMask, &e);
  XFlush(Dpy);
}

namespace {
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

void PressReturn(Display* Dpy, Window W) {
  SendKey(Dpy, W, KeyPress, XK_Return, 0);
  SendKey(Dpy, W, KeyRelease, XK_Return, 0);
  XFlush(Dpy);
}

TTickLog ReadTickLog(const std::string& Path) {
  TTickLog log;
  std::istringstream in(ReadFile(Path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    if (line.rfind("# polls", 0) == 0) {
      std::string hash, polls, first, last;
      f >> hash >> polls >> log.Polls >> first >> log.FirstPoll >> last >> log.LastPoll;
      log.Closed = true;
    } else if (!line.empty() && line[0] != '#') {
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
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string CopyProgram(const std::string& Exe, const std::string& Dir) {
  std::error_code ec;
  const std::filesystem::path bin = std::filesystem::path(Dir) / "bin";
  std::filesystem::create_directories(bin, ec);
  const std::filesystem::path copy = bin / std::filesystem::path(Exe).filename();
  if (ec || !std::filesystem::copy_file(Exe, copy, ec) || ec) return {};
  return copy.string();
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
