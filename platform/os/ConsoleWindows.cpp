#include <windows.h>
// After windows.h, whose types it takes.
#include <tlhelp32.h>

#include <cstdio>

#include "platform/os/Console.h"

namespace {
bool gHasConsole = true;

// A handle that leads somewhere: a console, a file, a pipe, a device.
bool Leads(DWORD Which) {
  const HANDLE h = GetStdHandle(Which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool IsConsole(DWORD Which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(Which), &mode) != 0;
}

// Whether a Windows program started this one. Under wine a program started
// from a Unix shell has none, and its console is that shell's terminal.
bool HasParentProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 1;  // not known: taken to be there
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent != 0;
}
}  // namespace

bool ReachConsole() {
  const bool out = Leads(STD_OUTPUT_HANDLE), err = Leads(STD_ERROR_HANDLE);
  if (GetConsoleWindow() == nullptr) {
    // A GUI program, or one started with no console: streams redirected by
    // the caller stay as they are, the others go to the parent's console.
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!out) std::freopen("CONOUT$", "w", stdout);
      if (!err) std::freopen("CONOUT$", "w", stderr);
      return gHasConsole = true;
    }
    return gHasConsole = err;
  }
  // A console program whose console holds no other program was given it
  // for itself, as a double click does: what it writes there is gone when
  // it exits.
  DWORD ids[2];
  const bool shared = GetConsoleProcessList(ids, 2) > 1;
  return gHasConsole = shared || !IsConsole(STD_ERROR_HANDLE) || !HasParentProcess();
}

bool HasConsole() { return gHasConsole; }
