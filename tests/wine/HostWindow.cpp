// A window of another program for the show to draw in, as a screen saver's
// settings dialog lends one: 800x600, white, titled "orb host". Prints its
// handle as 0x-hex, then keeps it up for SECONDS or until it is closed.
//   orb-host-window.exe SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
LRESULT CALLBACK HostProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}
}  // namespace

int main(int argc, char** argv) {
  const UINT seconds = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : 60;
  WNDCLASSW type{};
  type.lpfnWndProc = HostProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"orb host";
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&type);
  const HWND window = CreateWindowW(L"orb host", L"orb host", WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                    600, nullptr, nullptr, type.hInstance, nullptr);
  if (window == nullptr) return std::fprintf(stderr, "CreateWindowW: %lu\n", GetLastError()), 1;
  std::printf("0x%llx\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);
  SetTimer(window, 1, seconds * 1000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  return 0;
}
