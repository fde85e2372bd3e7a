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

int RunProgram(TBackend& Backend, const std::function<void()>& Body, const TPollPace& Pace) {
  Application = new TApplication(Backend, Pace);
  SetMessagePoll(PollApplicationQueue);
  int code = 0;
  try {
    Body();
  } catch (const EHalt& halt) {
    code = halt.ExitCode;
  } catch (const std::exception& e) {
    Application->ShowException(e);
    code = 1;
  }
  delete Application;
  Application = nullptr;
  SetMessagePoll(nullptr);
  return code;
}

std::string ModuleFileName() { return ProgramFilePath(); }
