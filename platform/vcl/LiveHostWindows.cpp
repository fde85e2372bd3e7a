// A window another program lent the show on Windows (a screen saver's
// preview box): the show draws in it through its device context with GDI,
// looks at its client area's size, and takes it as gone once the handle no
// longer names a window. No window of the show's own is made in it, and
// nothing is asked of the window's placement, size or life.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/HostWindow.h"

namespace {
// The owner paints its own window too, and the show hears nothing of it:
// the kept picture is put again at least this often.
constexpr auto kPutAgainEvery = std::chrono::milliseconds(250);

class TGdiHost final : public THostWindow {
 public:
  TGdiHost(HWND Window, std::string Name, int W, int H)
      : hwnd_(Window), name_(std::move(Name)), w_(W), h_(H) {}

  std::string Name() const override { return name_; }
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  bool Wait(int Milliseconds) override {
    Sleep(static_cast<DWORD>(Milliseconds));
    return IsWindow(hwnd_) == FALSE;
  }
  THostNews Fetch() override;
  std::uint32_t* Canvas(int Width, int Height) override {
    if (Width <= 0 || Height <= 0) return nullptr;
    canvasWidth_ = Width;
    canvasHeight_ = Height;
    canvas_.resize(static_cast<std::size_t>(Width) * Height);
    return canvas_.data();
  }
  void Put(int Left, int Top) override;
  void Black(int Left, int Top, int Width, int Height) override;
  const char* Path() const override { return "by SetDIBitsToDevice"; }

 private:
  HWND hwnd_;
  std::string name_;
  int w_, h_;
  std::vector<std::uint32_t> canvas_;
  int canvasWidth_ = 0, canvasHeight_ = 0;
  std::chrono::steady_clock::time_point put_{};
};

THostNews TGdiHost::Fetch() {
  THostNews news;
  news.Gone = IsWindow(hwnd_) == FALSE;
  RECT r{};
  if (!news.Gone && GetClientRect(hwnd_, &r) && (r.right != w_ || r.bottom != h_)) {
    w_ = r.right;
    h_ = r.bottom;
    news.Resized = true;
  }
  news.Exposed = std::chrono::steady_clock::now() - put_ >= kPutAgainEvery;
  news.Width = w_;
  news.Height = h_;
  return news;
}

void TGdiHost::Put(int Left, int Top) {
  if (canvas_.empty()) return;
  put_ = std::chrono::steady_clock::now();
  const int Width = canvasWidth_, Height = canvasHeight_;
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) return;
  // 32 bits a pixel, rows top-down: the words' own layout.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, Left, Top, static_cast<DWORD>(Width), static_cast<DWORD>(Height), 0, 0,
                    0, static_cast<UINT>(Height), canvas_.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(hwnd_, dc);
}

void TGdiHost::Black(int Left, int Top, int Width, int Height) {
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) return;
  const RECT r{Left, Top, Left + Width, Top + Height};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(hwnd_, dc);
}
}  // namespace

std::unique_ptr<THostWindow> OpenHostWindow(unsigned long Id, bool Root, const std::string& Name,
                                            std::string& Error) {
  if (Root) {
    Error = "Windows has no root window to draw in";
    return nullptr;
  }
  HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Id));
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", Id);
  const std::string name = Name.empty() ? hex : Name;
  RECT r{};
  if (IsWindow(hwnd) == FALSE || !GetClientRect(hwnd, &r)) {
    Error = "the display has no window " + name;
    return nullptr;
  }
  return std::make_unique<TGdiHost>(hwnd, name, r.right, r.bottom);
}
