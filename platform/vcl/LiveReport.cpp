#include "platform/vcl/LiveReport.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/vcl/LiveX11.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {
// How often the show looks at the box and at its own event queue while the
// box is up: a request to end is taken within this.
constexpr Uint32 kWatchMilliseconds = 10;

// The show's connection to the X server as SDL holds it: null where the
// window is not on X11 or there is no window yet.
struct TShowDisplay {
  ::Display* Dpy = nullptr;
  ::Window Win = 0;
};

TShowDisplay ShowDisplay(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Window == nullptr || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11)
    return {};
  return {info.info.x11.display, info.info.x11.window};
}

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// In the child, the copy of the show's connection; Xlib's IO error handler
// takes no context of ours.
::Display* gLeftAlone = nullptr;

// On the copy of the show's connection a lost connection is expected and
// harmless: Xlib marks it dead and every later call on it does nothing. On
// the box's own connection it means there is no box.
int ChildLostDisplay(::Display* Dpy) {
  if (Dpy == gLeftAlone) return 0;
  _exit(1);
}

void GoOnAfterLoss(::Display*, void*) {}

// The child shares the show's socket to the X server through its copy of
// SDL's connection, and SDL uses that connection after its box has gone (it
// raises the window that had the focus). Requests from here would break the
// show's stream of requests and replies, so the socket is swapped for
// /dev/null in the child alone and the copy is made to fail at once: the
// first wait for a reply meets the end of the file, and from then on Xlib
// sends nothing on it and waits for nothing.
bool LeaveTheShowsConnection(::Display* Dpy) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || dup2(null, ConnectionNumber(Dpy)) < 0) return false;
  close(null);
  gLeftAlone = Dpy;
  XSetIOErrorHandler(ChildLostDisplay);
  XSetIOErrorExitHandler(Dpy, GoOnAfterLoss, nullptr);
  XSync(Dpy, False);
  return true;
}

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

// SDL places its box from the window's position within its parent, and then
// adds the window's position on the screen: right where a window manager's
// frame is the parent, but twice the window's offset where the root is, which
// puts the box at the lower right when no window manager runs. Then the box,
// once mapped, is moved here to stand centred over the window; a window
// manager places it itself. True once there is nothing more to do.
bool MoveBoxOver(const TShowDisplay& Show) {
  XWindowAttributes show, screen;
  if (!XGetWindowAttributes(Show.Dpy, Show.Win, &show) ||
      !XGetWindowAttributes(Show.Dpy, show.root, &screen))
    return false;
  if ((screen.all_event_masks & SubstructureRedirectMask) != 0) return true;  // a window manager
  ::Window root = 0, parent = 0, *children = nullptr, child = 0;
  unsigned count = 0;
  int left = 0, top = 0;
  if (!XTranslateCoordinates(Show.Dpy, Show.Win, show.root, 0, 0, &left, &top, &child) ||
      !XQueryTree(Show.Dpy, show.root, &root, &parent, &children, &count))
    return false;
  bool placed = false;
  for (unsigned i = count; i-- > 0 && !placed;) {  // the newest on top
    ::Window owner = 0;
    XWindowAttributes box;
    if (!XGetTransientForHint(Show.Dpy, children[i], &owner) || owner != Show.Win ||
        !XGetWindowAttributes(Show.Dpy, children[i], &box) || box.map_state != IsViewable)
      continue;
    const int x = left + (show.width - box.width) / 2;
    const int y = top + (show.height - box.height) / 2;
    if (box.x != x || box.y != y) XMoveWindow(Show.Dpy, children[i], x, y);
    placed = true;
  }
  if (children != nullptr) XFree(children);
  return placed;
}

bool CentreBoxOver(const TShowDisplay& Show) {
  // The box or its owner can go between two of these requests.
  const XErrorHandler before = XSetErrorHandler(IgnoreErrors);
  const bool placed = MoveBoxOver(Show);
  XSync(Show.Dpy, False);
  XSetErrorHandler(before);
  return placed;
}

// In the child: its group (itself and SDL's child that draws the box) ended
// at once, as the show's end or a request to end calls for.
void EndTheReport(int) { kill(0, SIGKILL); }

// The child starts with the show's handlers, which would turn a request to
// end into an event nobody reads, and with the show's signals held. It ends
// when the show does, however the show ends, killed or crashed too: on Linux
// the kernel tells it when the thread that made it, the show's main thread,
// has gone.
void TieToTheShow(pid_t Show) {
  struct sigaction end {};
  end.sa_handler = EndTheReport;
  sigemptyset(&end.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &end, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  if (getppid() != Show) EndTheReport(0);  // gone already
}

// The box and SDL's own child that draws it share the child's process group.
void TakeDown(pid_t Child) {
  if (kill(-Child, SIGKILL) != 0) kill(Child, SIGKILL);
  while (waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
  }
}
}  // namespace

bool ShowReportBox(SDL_Window* Window, const std::string& Title, const std::string& Text) {
  // A window destroyed by another client has no place for a box to stand,
  // and the show is on its way out.
  if (TheWindowWasDestroyed()) return false;
  const TShowDisplay show = ShowDisplay(Window);
  // Elsewhere, and without a child process, SDL's box as it comes; it holds
  // the show until it is dismissed.
  const bool apart = show.Dpy != nullptr || (Window == nullptr && OnX11());
  const pid_t self = getpid();
  const pid_t child = apart ? fork() : -1;
  if (child < 0)
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title.c_str(), Text.c_str(), Window) == 0;
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, taken down as one
    TieToTheShow(self);
    if (show.Dpy != nullptr && !LeaveTheShowsConnection(show.Dpy)) _exit(1);
    _exit(SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title.c_str(), Text.c_str(), Window) == 0
              ? 0
              : 1);
  }
  setpgid(child, child);  // either side may come first

  bool placed = show.Dpy == nullptr;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Reaped already, where SIGCHLD is ignored: the box is gone.
    if (done < 0 && errno != EINTR) return true;
    // A request to end, or the window destroyed: the message loop takes
    // either once the box is down.
    SDL_PumpEvents();
    LookForTheWindowsEnd();
    if (SDL_HasEvent(SDL_QUIT) || TheWindowWasDestroyed()) {
      TakeDown(child);
      return true;
    }
    if (!placed) placed = CentreBoxOver(show);
    SDL_Delay(kWatchMilliseconds);
  }
}
#else
bool ShowReportBox(SDL_Window* Window, const std::string& Title, const std::string& Text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title.c_str(), Text.c_str(), Window) == 0;
}
#endif
