#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "tests/capture/CaptureRun.h"
#include "platform/os/QuoteArgument.h"
#include "platform/os/WideText.h"

namespace {
// This process's environment with the entries given put in their names'
// places: a block of NAME=value strings, each ended by a zero, and one more.
std::wstring Environment(const std::vector<std::string>& Added) {
  std::vector<std::wstring> entries;
  wchar_t* all = GetEnvironmentStringsW();
  for (const wchar_t* e = all; *e != L'\0'; e += std::wcslen(e) + 1) entries.emplace_back(e);
  FreeEnvironmentStringsW(all);
  for (const std::string& a : Added) {
    const std::wstring entry = Widen(a, kAnsiCodePage);
    const std::wstring name = entry.substr(0, entry.find(L'=') + 1);
    std::erase_if(entries, [&](const std::wstring& e) {
      return CompareStringOrdinal(e.c_str(), static_cast<int>(std::min(e.size(), name.size())),
                                  name.c_str(), static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    });
    entries.push_back(entry);
  }
  std::wstring block;
  for (const std::wstring& e : entries) block += e + L'\0';
  return block + L'\0';
}

HANDLE Inheritable(HANDLE Handle) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), Handle, GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}
}  // namespace

// In a console of its own, as a user's console is: Ctrl+C can be pressed in
// it without reaching this process.
TRunningCapture StartCapture(const TCaptureCall& Call) {
  EXPECT_EQ(Call.Cwd, -1) << "a folder is given by name on Windows";
  EXPECT_TRUE(Call.Wrapper.empty()) << "no wrappers on Windows";
  std::wstring line;
  AppendQuotedArgument(line, Widen(Call.Program, kAnsiCodePage));
  for (const std::string& a : Call.Args) AppendQuotedArgument(line, Widen(a, kAnsiCodePage));
  std::vector<std::string> added = Call.Env;
  if (Call.Path) added.push_back("PATH=" + *Call.Path);
  std::wstring environment = Environment(added);

  TRunningCapture r;
  static int runs = 0;
  r.ErrFile = FreshDir("stderr-" + std::to_string(++runs)) + "\\err";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE in = Call.Stdin >= 0 ? Inheritable(reinterpret_cast<HANDLE>(_get_osfhandle(Call.Stdin)))
                                    : CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                                                  OPEN_EXISTING, 0, nullptr);
  HANDLE out = nullptr, ours = nullptr;
  if (Call.Stdout >= 0) {
    out = Inheritable(reinterpret_cast<HANDLE>(_get_osfhandle(Call.Stdout)));
  } else {
    EXPECT_TRUE(CreatePipe(&ours, &out, &inherit, 1 << 20));
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    r.StdoutRead = _open_osfhandle(reinterpret_cast<intptr_t>(ours), _O_RDONLY | _O_BINARY);
  }
  const HANDLE err = CreateFileW(Widen(r.ErrFile, kAnsiCodePage).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION child{};
  const std::wstring folder = Widen(Call.Folder, kAnsiCodePage);
  const BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
      environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &child);
  EXPECT_TRUE(started) << "CreateProcessW: " << GetLastError();
  for (HANDLE h : {in, out, err}) CloseHandle(h);
  if (started) {
    CloseHandle(child.hThread);
    r.Process = child.hProcess;
    r.Id = child.dwProcessId;
  }
  return r;
}

int WaitForCapture(TRunningCapture& Running) {
  if (Running.Process == nullptr) return -1;
  WaitForSingleObject(Running.Process, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(Running.Process, &code);
  CloseHandle(Running.Process);
  Running.Process = nullptr;
  return static_cast<int>(code);
}

namespace {
BOOL WINAPI Swallow(DWORD) { return TRUE; }
}  // namespace

// From inside the tool's console, which this process joins for the moment.
// It takes the keys in itself with a handler of its own: ignoring them
// (a null handler) would be inherited by the tools it starts next.
bool PressCtrlC(const TRunningCapture& Running) {
  static const BOOL swallowing = SetConsoleCtrlHandler(Swallow, TRUE);
  EXPECT_TRUE(swallowing);
  FreeConsole();
  if (!AttachConsole(Running.Id)) return false;
  EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  FreeConsole();
  return true;
}
