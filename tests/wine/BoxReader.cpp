// Starts a program as a double click does, with no console of its parent's
// to write to (a console program gets a console of its own, a GUI program
// none), and reads each message box it shows: its title and texts are
// printed, then OK is pressed. Ends by printing the program's exit code.
//   orb-box-reader.exe [--console] PROGRAM [ARG...]
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/os/QuoteArgument.h"

namespace {
constexpr DWORD kWaitMilliseconds = 120000;

std::string TextOf(HWND Window) {
  wchar_t text[8192] = L"";
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(Window, WM_GETTEXT, sizeof text / sizeof text[0],
                      reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
  char narrow[3 * 8192] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

struct TSearch {
  DWORD Process;
  HWND Box = nullptr;
};

BOOL CALLBACK FindBox(HWND Window, LPARAM Param) {
  auto& s = *reinterpret_cast<TSearch*>(Param);
  DWORD process = 0;
  GetWindowThreadProcessId(Window, &process);
  wchar_t name[64] = L"";
  GetClassNameW(Window, name, 64);
  if (process != s.Process || !IsWindowVisible(Window) || std::wstring(name) != L"#32770")
    return TRUE;
  s.Box = Window;
  return FALSE;
}

BOOL CALLBACK PrintText(HWND Window, LPARAM) {
  const std::string text = TextOf(Window);
  if (!text.empty()) std::printf("text: %s\n", text.c_str());
  return TRUE;
}
}  // namespace

int main() {
  // The command line as given, less this program and its own option.
  std::wstring line = GetCommandLineW();
  int count = 0;
  wchar_t** args = CommandLineToArgvW(line.c_str(), &count);
  const bool console = count > 1 && std::wstring(args[1]) == L"--console";
  std::wstring rest;
  for (int k = console ? 2 : 1; k < count; ++k) AppendQuotedArgument(rest, args[k]);
  if (rest.empty()) return std::fprintf(stderr, "usage: orb-box-reader [--console] PROGRAM [ARG...]\n"), 2;
  // Explorer starts programs with no console behind them.
  FreeConsole();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, rest.data(), nullptr, nullptr, FALSE,
                      console ? CREATE_NEW_CONSOLE : DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &child))
    return std::fprintf(stderr, "CreateProcessW: %lu\n", GetLastError()), 1;
  const DWORD started = GetTickCount();
  while (WaitForSingleObject(child.hProcess, 100) == WAIT_TIMEOUT) {
    if (GetTickCount() - started > kWaitMilliseconds) {
      TerminateProcess(child.hProcess, 99);
      std::printf("still running\n");
      return 1;
    }
    TSearch search{child.dwProcessId};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.Box == nullptr) continue;
    std::printf("box: %s\n", TextOf(search.Box).c_str());
    EnumChildWindows(search.Box, PrintText, 0);
    std::fflush(stdout);
    PostMessageW(search.Box, WM_COMMAND, IDOK, 0);
    while (IsWindow(search.Box) && IsWindowVisible(search.Box) &&
           WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT) {
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  std::printf("exit: %lu\n", code);
  return 0;
}
