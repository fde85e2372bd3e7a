// The runtime's orderly exit and the program runner around it.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/vcl/MessageLoop.h"

class TBackend;

// Thrown by Halt; it unwinds to RunProgram. It is not an std::exception on
// purpose: every handler's error report catches std::exception, and the
// orderly exit must pass through all of them, from inside a tick or a
// handler, without being reported and swallowed.
struct EHalt {
  int ExitCode;
};
static_assert(!std::is_base_of_v<std::exception, EHalt>,
              "the orderly exit must not be caught as an error");

// Ends the program through the orderly exit: the code after the call does
// not run, the application destroys its forms, and RunProgram returns
// ExitCode.
[[noreturn]] void Halt(int ExitCode = 0);

// Runs a program body with a fresh Application on Backend, its own message
// polls paced by Pace, then takes the orderly exit: the forms are destroyed
// (OnDestroy runs) and the exit code returned, 0 when the body ends
// normally. An error escaping the body is reported and gives exit code 1.
int RunProgram(TBackend& Backend, const std::function<void()>& Body, const TPollPace& Pace = {});

// RunProgram over and over, as a screen saver's show runs: each time the
// body ends the program itself with exit code 0 (Halt(0), not a request to
// end it), Again runs and then the body once more on a fresh Application.
// A request to end (TWindowEvent::Quit), a closed main form, an error or
// another exit code ends it, with that run's exit code.
int RunProgramRepeating(TBackend& Backend, const std::function<void()>& Body,
                        const std::function<void()>& Again, const TPollPace& Pace = {});

// The full path of the running program's file, as the runtime's ParamStr(0)
// gives it, links resolved; empty when the system cannot tell.
std::string ModuleFileName();
