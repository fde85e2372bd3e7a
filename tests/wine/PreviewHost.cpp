// A stand-in for the preview box of Windows' screen saver settings: a
// window of 152x112, as Windows has it, whose handle it prints on a line of
// its own; a close request ends it, and the box goes. (Windows' box is a
// child of the settings dialog; wine shows nothing a program draws in a
// child window of another program's, so this one stands alone.)
#include <windows.h>

#include <cstdio>

namespace {
LRESULT CALLBACK Box(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}
}  // namespace

int main() {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  WNDCLASSW box{};
  box.lpfnWndProc = Box;
  box.hInstance = self;
  box.lpszClassName = L"OrbPreviewBox";
  box.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (RegisterClassW(&box) == 0) return 1;
  const HWND preview = CreateWindowExW(0, L"OrbPreviewBox", L"orb preview", WS_POPUP | WS_VISIBLE,
                                       20, 20, 152, 112, nullptr, nullptr, self, nullptr);
  if (preview == nullptr) return 1;
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(preview)));
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
