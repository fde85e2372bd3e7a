// What a program tells its user before it starts, or as it fails: the text
// asked for (--help, --version), a refused command line, a failure that
// ends it. On the standard streams, or in a message box where the program
// has no console (platform/os/Console.h), as the window layer's own
// message boxes show them.
#pragma once
#include <string>

constexpr int kUsageExitCode = 2;
constexpr int kFailureExitCode = 1;

// Text on standard output. Gives 0, the exit code of a request answered.
int SayAsked(const std::string& Text);

// "PROGRAM: Error" and a line that points to --help, on standard error; in
// a box, Error above the whole Help. Gives kUsageExitCode.
int RefuseCommandLine(const std::string& Error, const std::string& Help);

// "PROGRAM: Error" on standard error, or in a box. Gives kFailureExitCode.
int SayFailure(const std::string& Error);

// Called first thing in main, before anything else is opened: a standard
// descriptor that is closed is opened on the null device, so that nothing
// the program opens later takes its place and receives what is said on
// standard error (platform/os/StandardDescriptors.h); and where the
// program's streams reach nobody (a GUI program on Windows), it takes its
// parent's console if there is one. Gives a bit (1 << N) for each standard
// descriptor N that was closed at the start.
unsigned TakeStandardStreams();

// The line after a command-line error, as GNU's programs put it.
std::string TryHelp(const char* Program);
