/*
 * Runs the program's body with a global Application in place and turns the way the body ends into
 * an exit code. Halt throws EHalt, so a request to end made deep inside a tick unwinds to RunOnce,
 * which then takes the Application and the message poll down again.
 */
#include "platform/vcl/System.h"

#include <exception>

#include "platform/os/ProgramFile.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"

namespace {
bool PollApplicationQueue(MSG& msg) {
  return Application != nullptr && Application->MessageLoop().Peek(msg);
}
}  // namespace

void Halt(int ExitCode) { throw EHalt{ExitCode}; }

namespace {
// One run of the body; Ended says whether it took the program's end itself
// with exit code 0, unasked.
int RunOnce(TBackend& Backend, const std::function<void()>& Body, const TPollPace& Pace,
            bool& Ended) {
  Application = new TApplication(Backend, Pace);
  SetMessagePoll(PollApplicationQueue);
  int code = 0;
  Ended = false;
  try {
    Body();
  } catch (const EHalt& halt) {
    code = halt.ExitCode;
    // Halt(0) called by the body sets Ended, and RunProgramRepeating goes round again; a Quit
    // event taken by Peek also arrives as Halt(0), but QuitTaken() is then true and this run is
    // the last.
    Ended = code == 0 && !Application->MessageLoop().QuitTaken();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    code = 1;
  }
  delete Application;
  Application = nullptr;
  SetMessagePoll(nullptr);
  return code;
}
}  // namespace

int RunProgram(TBackend& Backend, const std::function<void()>& Body, const TPollPace& Pace) {
  bool ended = false;
  return RunOnce(Backend, Body, Pace, ended);
}

int RunProgramRepeating(TBackend& Backend, const std::function<void()>& Body,
                        const std::function<void()>& Again, const TPollPace& Pace) {
  for (;;) {
    bool ended = false;
    const int code = RunOnce(Backend, Body, Pace, ended);
    if (!ended) return code;
    Again();
  }
}

std::string ModuleFileName() { return ProgramFilePath(); }
