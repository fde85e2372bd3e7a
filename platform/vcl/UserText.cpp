/*
 * Sends a message to the standard streams if there is a console, otherwise to a message box, and
 * returns the matching exit code.
 */
#include "platform/vcl/UserText.h"

#include <cstdio>

#include "platform/os/Console.h"
#include "platform/os/ProgramName.h"
#include "platform/os/StandardDescriptors.h"
#include "platform/vcl/TextBox.h"

int SayAsked(const std::string& Text) {
  // Text must bring its own final newline here; the two error functions add one on the console.
  if (HasConsole())
    std::fputs(Text.c_str(), stdout);
  else
    ShowTextBox(TTextBoxKind::Information, ProgramName(), Text);
  return 0;
}

int RefuseCommandLine(const std::string& Error, const std::string& Help) {
  if (HasConsole())
    std::fprintf(stderr, "%s: %s\n%s\n", ProgramName(), Error.c_str(),
                 TryHelp(ProgramName()).c_str());
  else
    ShowTextBox(TTextBoxKind::Error, ProgramName(), Error + "\n\n" + Help);
  return kUsageExitCode;
}

int SayFailure(const std::string& Error) {
  if (HasConsole())
    std::fprintf(stderr, "%s: %s\n", ProgramName(), Error.c_str());
  else
    ShowTextBox(TTextBoxKind::Error, ProgramName(), Error);
  return kFailureExitCode;
}

unsigned TakeStandardStreams() {
  // Taken before ReachConsole, so the mask tells the state at the start: descriptor 2 alone closed
  // gives 4.
  const unsigned closed = OpenStandardDescriptors();
  ReachConsole();
  return closed;
}

std::string TryHelp(const char* Program) {
  return std::string("Try '") + Program + " --help'.";
}
