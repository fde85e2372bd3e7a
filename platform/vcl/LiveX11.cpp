#include "platform/vcl/LiveX11.h"

#include "platform/vcl/LiveDriver.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// An 8-bit channel scaled into the bits of a visual's colour mask.
unsigned long ChannelToMask(unsigned Channel, unsigned long Mask) {
  if (Mask == 0) return 0;
  int shift = 0;
  while (((Mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = Mask >> shift;
  return ((Channel * top + 127) / 255) << shift;
}
}  // namespace

void SetServerBackground(SDL_Window* Window, TColor Color) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  ::Display* dpy = info.info.x11.display;
  const ::Window win = info.info.x11.window;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, win, &a) || a.visual == nullptr) return;
  const Visual* v = a.visual;
  if (v->c_class != TrueColor && v->c_class != DirectColor) return;
  const unsigned long pixel = ChannelToMask((Color >> 16) & 0xFF, v->red_mask) |
                              ChannelToMask((Color >> 8) & 0xFF, v->green_mask) |
                              ChannelToMask(Color & 0xFF, v->blue_mask);
  XSetWindowBackground(dpy, win, pixel);
}

namespace {
// Xlib's handler takes no context of ours.
pid_t gShowProcess = 0;

// Xlib's own handler prints a generic text and exits through the exit
// handlers; one put in its place must not return either. A child process
// that draws a message box has it too, and leaves the saying to the show.
int DisplayWentAway(::Display* Dpy) {
  if (getpid() == gShowProcess)
    std::fprintf(stderr, "orb: the display went away (lost the connection to \"%s\")\n",
                 Dpy != nullptr ? DisplayString(Dpy) : "");
  _exit(kDisplayLostExitCode);
}
}  // namespace

// Process-wide, so it covers the connection SDL opened as well.
void EndWhenTheDisplayGoes() {
  gShowProcess = getpid();
  XSetIOErrorHandler(DisplayWentAway);
}

namespace {
// Xlib's error handler, like its IO error handler, takes no context of ours.
struct TWindowWatch {
  ::Display* Dpy = nullptr;
  ::Window Win = 0;
  bool Destroyed = false;
  int GlxErrors = -1;  // the first of GLX's error numbers on Dpy, if it has GLX
  XErrorHandler Next = nullptr;
  bool Installed = false;
};
TWindowWatch gWatch;

// GLX's numbers for its errors of a drawable and of a window, from the
// first of its errors on: a swap into a window that is gone brings one.
constexpr int kGlxBadDrawable = 2, kGlxBadWindow = 12;

bool MeansTheWindowIsGone(const XErrorEvent& Error) {
  if (Error.error_code == BadWindow || Error.error_code == BadDrawable) return true;
  const int glx = gWatch.GlxErrors;
  return glx >= 0 &&
         (Error.error_code == glx + kGlxBadDrawable || Error.error_code == glx + kGlxBadWindow);
}

int WindowErrors(::Display* Dpy, XErrorEvent* Error) {
  if (gWatch.Win != 0 && Error->resourceid == gWatch.Win && MeansTheWindowIsGone(*Error))
    gWatch.Destroyed = true;
  // From then on SDL's requests all concern the window that is gone, and
  // some are built from the answers it did not get (a parent of 0).
  if (gWatch.Win != 0 && gWatch.Destroyed) return 0;
  return gWatch.Next != nullptr ? gWatch.Next(Dpy, Error) : 0;
}
}  // namespace

namespace {
void Watch(::Window Win) {
  gWatch.Destroyed = false;
  gWatch.Win = Win;
  // SDL puts its own handlers in place only for a moment and then back the
  // one it found, so this one stays in force.
  if (!gWatch.Installed) gWatch.Next = XSetErrorHandler(WindowErrors);
  gWatch.Installed = true;
}
}  // namespace

void WatchForTheWindowsEnd(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  gWatch.Dpy = info.info.x11.display;
  int opcode = 0, event = 0, error = 0;
  gWatch.GlxErrors = XQueryExtension(gWatch.Dpy, "GLX", &opcode, &event, &error) ? error : -1;
  Watch(info.info.x11.window);
}

bool TheWindowWasDestroyed() { return gWatch.Destroyed; }

void LookForTheWindowsEnd() {
  if (gWatch.Win == 0 || gWatch.Dpy == nullptr || gWatch.Destroyed) return;
  XWindowAttributes a;
  XGetWindowAttributes(gWatch.Dpy, gWatch.Win, &a);  // the answer or the error
}

void EndTheWindowWatch() {
  if (gWatch.Win == 0) return;
  // Errors come back late: those of requests already sent arrive now.
  if (gWatch.Dpy != nullptr) XSync(gWatch.Dpy, False);
  gWatch.Win = 0;
}

std::vector<SDL_Rect> XScreenMonitors() {
  std::vector<SDL_Rect> monitors;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return monitors;
  ::Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return monitors;
  int event = 0, error = 0, major = 0, minor = 0;
  // Monitors came with RandR 1.5.
  if (XRRQueryExtension(dpy, &event, &error) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count);
    for (int i = 0; i < count; ++i) {
      const SDL_Rect r{info[i].x, info[i].y, info[i].width, info[i].height};
      if (info[i].primary)
        monitors.insert(monitors.begin(), r);
      else
        monitors.push_back(r);
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  XCloseDisplay(dpy);
  return monitors;
}

void AskFullscreen(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* dpy = info.info.x11.display;
  const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(dpy, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullscreen), 1);
}
#else
void SetServerBackground(SDL_Window*, TColor) {}
void EndWhenTheDisplayGoes() {}
void WatchForTheWindowsEnd(SDL_Window*) {}
bool TheWindowWasDestroyed() { return false; }
void LookForTheWindowsEnd() {}
void EndTheWindowWatch() {}
std::vector<SDL_Rect> XScreenMonitors() { return {}; }
void AskFullscreen(SDL_Window*) {}
#endif
