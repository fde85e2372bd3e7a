// The runtime's orderly exit and the program runner around it.
#pragma once
#include <functional>
#include <string>

class TBackend;

// Thrown by Halt; no error report catches it. It unwinds to RunProgram.
struct EHalt {
  int ExitCode;
};

// Ends the program through the orderly exit: the code after the call does
// not run, the application destroys its forms, and RunProgram returns
// ExitCode.
[[noreturn]] void Halt(int ExitCode = 0);

// Runs a program body with a fresh Application on Backend, then takes the
// orderly exit: the forms are destroyed (OnDestroy runs) and the exit code
// returned, 0 when the body ends normally. An error escaping the body is
// reported and gives exit code 1.
int RunProgram(TBackend& Backend, const std::function<void()>& Body);

// The full path of the running program's file, as the runtime's ParamStr(0)
// gives it, links resolved; empty when the system cannot tell.
std::string ModuleFileName();
