// A window another X client lent the show (a screen saver's, its preview
// box, the root): the show asks for its size, its visual and to be told of
// its changes and its end, and puts pixels into it with plain Xlib calls,
// on a connection of its own (X11Presenter.h). No toolkit comes near it, so
// nothing can map, unmap, resize, restack or reparent it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/vcl/HostWindow.h"
#include "platform/vcl/LiveX11.h"
#include "platform/vcl/X11Presenter.h"

namespace {
// Xlib's error handler takes no context of ours: the one lent window.
struct THostWatch {
  ::Window Win = 0;
  bool Gone = false;
  XErrorHandler Next = nullptr;
};
THostWatch gHost;

// Requests on the window once another client has destroyed it fail with
// BadWindow or BadDrawable, which Xlib's own handler would print and exit
// on: they say the window is gone, and from then on nothing about it
// matters. Any other error goes on to the handler there was before.
int HostErrors(::Display* Dpy, XErrorEvent* Error) {
  if (Error->resourceid == gHost.Win &&
      (Error->error_code == BadWindow || Error->error_code == BadDrawable))
    gHost.Gone = true;
  if (gHost.Gone) return 0;
  return gHost.Next != nullptr ? gHost.Next(Dpy, Error) : 0;
}

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

// The root a hack draws on: where a window manager keeps a virtual root
// over the real one, it names it in __SWM_VROOT on that window.
::Window VirtualRoot(::Display* Dpy) {
  const ::Window root = DefaultRootWindow(Dpy);
  const Atom vroot = XInternAtom(Dpy, "__SWM_VROOT", False);
  ::Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window found = root;
  // Children may go while they are looked at.
  const XErrorHandler before = XSetErrorHandler(IgnoreErrors);
  if (XQueryTree(Dpy, root, &rootOut, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == root; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(Dpy, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &data) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && data != nullptr)
        found = *reinterpret_cast<::Window*>(data);
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(Dpy, False);
  XSetErrorHandler(before);
  return found;
}

class TX11Host final : public THostWindow {
 public:
  TX11Host(::Display* Dpy, ::Window Win, std::string Name, int W, int H)
      : dpy_(Dpy), win_(Win), name_(std::move(Name)), w_(W), h_(H) {}
  ~TX11Host() override;
  bool Open(std::string& Why) {
    return presenter_.Open(dpy_, win_, TX11Presenter::TImages::Kept, Why);
  }

  std::string Name() const override { return name_; }
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  bool Wait(int Milliseconds) override;
  THostNews Fetch() override;
  std::uint32_t* Canvas(int Width, int Height) override {
    std::string unused;
    return presenter_.Size(Width, Height, unused) ? presenter_.Back() : nullptr;
  }
  void Put(int Left, int Top) override {
    if (!gHost.Gone) presenter_.Present(Left, Top);
  }
  void Black(int Left, int Top, int Width, int Height) override {
    if (!gHost.Gone) presenter_.Black(Left, Top, Width, Height);
  }
  const char* Path() const override {
    return presenter_.Shared() ? "through shared memory (MIT-SHM)" : "by XPutImage into a pixmap";
  }

 private:
  ::Display* dpy_;
  ::Window win_;
  std::string name_;
  int w_, h_;
  TX11Presenter presenter_;
};

TX11Host::~TX11Host() {
  // What was asked of the window goes with the connection; it stays as it is.
  presenter_.Close();
  XSync(dpy_, False);
  XSetErrorHandler(gHost.Next);
  gHost = {};
  XCloseDisplay(dpy_);
}

bool TX11Host::Wait(int Milliseconds) {
  if (XPending(dpy_) > 0) return true;  // which also sends what is buffered
  pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
  const int n = poll(&p, 1, Milliseconds);
  return n != 0;  // news, or a signal (EINTR)
}

THostNews TX11Host::Fetch() {
  THostNews news;
  while (XPending(dpy_) > 0) {
    XEvent e;
    XNextEvent(dpy_, &e);
    switch (e.type) {
      case DestroyNotify:
        if (e.xdestroywindow.window == win_) gHost.Gone = true;
        break;
      case ConfigureNotify:
        if (e.xconfigure.window == win_ && (e.xconfigure.width != w_ || e.xconfigure.height != h_)) {
          w_ = e.xconfigure.width;
          h_ = e.xconfigure.height;
          news.Resized = true;
        }
        break;
      case Expose:
        news.Exposed = true;
        break;
      default:
        break;
    }
  }
  news.Gone = gHost.Gone;
  news.Width = w_;
  news.Height = h_;
  return news;
}
}  // namespace

std::unique_ptr<THostWindow> OpenHostWindow(unsigned long Id, bool Root, const std::string& Name,
                                            std::string& Error) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    Error = "no display is available (DISPLAY is not set)";
    return nullptr;
  }
  ::Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    Error = std::string("cannot open the display \"") + name + "\"";
    return nullptr;
  }
  const ::Window win = Root ? VirtualRoot(dpy) : static_cast<::Window>(Id);
  gHost = {};
  gHost.Win = win;
  gHost.Next = XSetErrorHandler(HostErrors);
  XWindowAttributes a{};
  const bool found = XGetWindowAttributes(dpy, win, &a) != 0;
  // Told of its changes of size, its exposures and its end; nothing else is
  // asked of it.
  if (found) XSelectInput(dpy, win, StructureNotifyMask | ExposureMask);
  XSync(dpy, False);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", win);
  const std::string id = Name.empty() || Root ? hex : Name;
  auto host = std::make_unique<TX11Host>(dpy, win, id, a.width, a.height);
  if (!found || gHost.Gone) {
    Error = "the display has no window " + id;
    return nullptr;
  }
  std::string why;
  if (!host->Open(why)) {
    Error = "the window " + id + " cannot be drawn in: " + why;
    return nullptr;
  }
  EndWhenTheDisplayGoes();
  return host;
}
