// The programs' command lines, read alike and by the conventions of GNU's
// getopt_long: a long option by its whole name or by any beginning of it
// that names no other ("--full" for "--fullscreen"), its value after "=" or
// as the next argument; a single-letter flag alone or with others ("-yV");
// "--" ends the options. An option that X programs' callers pass with one
// dash ("-root", as screen savers start their hacks) is taken so too, by
// its whole name only. The programs take no other arguments. Each
// program's options are one table, from which its help is written as well,
// in the words of the system it runs on.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TSystem { Posix, Windows };
#if defined(_WIN32)
constexpr TSystem kThisSystem = TSystem::Windows;
#else
constexpr TSystem kThisSystem = TSystem::Posix;
#endif

// Words that may differ between the systems. An empty Windows text means
// there is nothing to say there (for an option: it does not exist there).
struct TWords {
  const char* Posix = "";
  const char* Windows = nullptr;  // null: the same as on POSIX
  const char* On(TSystem System) const {
    return System == TSystem::Windows && Windows != nullptr ? Windows : Posix;
  }
};

struct TOptionSpec {
  int Id;                       // what the program knows the option by
  const char* Name;             // its long name without the dashes: "scale"
  char Letter = 0;              // its single-letter form ('y' for -y), or 0
  TWords Value;                 // the name of its value in the help ("N"); "": a flag
  TWords Help;                  // one paragraph, wrapped within the line
  bool EndsReading = false;     // --help, --version: what follows is not looked at
  bool OneDash = false;         // also "-root" for --root: the whole name after one dash
  bool On(TSystem System) const { return *Help.On(System) != '\0'; }
  bool TakesValue() const { return *Value.Posix != '\0'; }
};

struct TGivenOption {
  int Id;
  std::string Name;                  // as given: "--scale", "-y" or "-root"
  std::optional<std::string> Value;  // for an option that takes one
};

// The options of argv as Options on System take them, in order. Nothing,
// with Error saying what is wrong in one line, for an unknown or ambiguous
// option, a value missing or given where none is taken, or any argument
// that is no option.
std::optional<std::vector<TGivenOption>> ReadCommandLine(std::span<const TOptionSpec> Options,
                                                         int argc, char** argv,
                                                         std::string& Error,
                                                         TSystem System = kThisSystem);

// The options' part of a help text: each option's forms in one column and
// its help beside them, wrapped within 79 columns.
std::string OptionsHelp(std::span<const TOptionSpec> Options, TSystem System = kThisSystem);

// Text wrapped within 79 columns at its spaces; "\n" starts a new line.
std::string Wrapped(const std::string& Text, std::size_t Indent = 0);

// What --version prints: the program's name and version, the copyright and
// the licence.
std::string VersionText(const char* Program);

