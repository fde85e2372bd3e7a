/*
 * Turns an argument list into a list of given options, and writes the help from the same option
 * table. ReadCommandLine walks the arguments once, finds each option through FindLong, FindOneDash
 * or FindLetter, and hands it to one lambda that settles its value and records it; the first
 * failure fills Error and drops what was gathered. OptionsHelp sets the forms of each option
 * beside its help, which AppendWrapped breaks into lines. Lookups and help both skip options that
 * do not exist on the given system, so they agree on what is accepted.
 */
#include "shell/CommandLine.h"

#include <algorithm>

#include "shell/Version.h"

namespace {
constexpr std::size_t kLineWidth = 79;
// The help of an option starts at this column at most; longer forms have
// theirs on the next line.
constexpr std::size_t kMostHelpColumn = 24;

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// The option Name names: its whole name, or else the one option it begins.
const TOptionSpec* FindLong(std::span<const TOptionSpec> Options, const std::string& Name,
                            TSystem System, std::string& Error) {
  std::vector<const TOptionSpec*> begun;
  for (const TOptionSpec& o : Options) {
    if (!o.On(System)) continue;
    const std::string name = o.Name;
    // A whole name wins at once, so an option whose name begins a longer one can still be given.
    if (name == Name) return &o;
    // An argument such as "--=x" has an empty name, which begins every option; it is kept out here
    // and reported as unknown.
    if (!Name.empty() && name.rfind(Name, 0) == 0) begun.push_back(&o);
  }
  if (begun.size() == 1) return begun.front();
  if (begun.empty()) {
    Error = "unknown option " + Quoted("--" + Name);
  } else {
    Error = "option " + Quoted("--" + Name) + " is ambiguous:";
    for (const TOptionSpec* o : begun) Error += std::string(" --") + o->Name;
  }
  return nullptr;
}

// The option taken with one dash whose whole name is Name, if any.
const TOptionSpec* FindOneDash(std::span<const TOptionSpec> Options, const std::string& Name,
                               TSystem System) {
  // No match sets no Error, because the caller then reads the argument as letters.
  for (const TOptionSpec& o : Options)
    if (o.On(System) && o.OneDash && Name == o.Name) return &o;
  return nullptr;
}

const TOptionSpec* FindLetter(std::span<const TOptionSpec> Options, char Letter, TSystem System,
                              std::string& Error) {
  // An option without a letter holds 0, which no character of an argument equals, so it is never
  // found here.
  for (const TOptionSpec& o : Options)
    if (o.On(System) && o.Letter == Letter) return &o;
  Error = "unknown option " + Quoted(std::string("-") + Letter);
  return nullptr;
}

// Appends Text to Out, each line after the first starting at Indent, the
// first going on from column Column.
void AppendWrapped(std::string& Out, const std::string& Text, std::size_t Column,
                   std::size_t Indent) {
  std::size_t at = 0;
  bool lineEmpty = true;
  while (at < Text.size()) {
    if (Text[at] == '\n') {
      Out += '\n';
      Out.append(Indent, ' ');
      Column = Indent;
      lineEmpty = true;
      ++at;
      continue;
    }
    // Spaces are skipped and one is put back between words, so runs of them shrink to one.
    if (Text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(Text.find_first_of(" \n", at), Text.size());
    const std::size_t length = end - at;
    // With Column at 70, a word of 8 ends at 79 and stays, one of 9 moves down. The first word of
    // a line is never moved, so an overlong word runs past the width instead of looping.
    if (!lineEmpty && Column + 1 + length > kLineWidth) {
      Out += '\n';
      Out.append(Indent, ' ');
      Column = Indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      Out += ' ';
      ++Column;
    }
    Out.append(Text, at, length);
    Column += length;
    lineEmpty = false;
    at = end;
  }
}

std::string Forms(const TOptionSpec& Option, TSystem System) {
  std::string forms = "  ";
  // The four blanks are as wide as "-y, ", which keeps the long names aligned.
  forms += Option.Letter != 0 ? std::string("-") + Option.Letter + ", " : "    ";
  forms += std::string("--") + Option.Name;
  if (Option.OneDash) forms += std::string(", -") + Option.Name;
  if (Option.TakesValue()) forms += std::string(" ") + Option.Value.On(System);
  return forms;
}
}  // namespace

std::optional<std::vector<TGivenOption>> ReadCommandLine(std::span<const TOptionSpec> Options,
                                                         int argc, char** argv,
                                                         std::string& Error, TSystem System) {
  std::vector<TGivenOption> given;
  // The value of Option: Attached if there is one, else the next argument.
  auto take = [&](const TOptionSpec& Option, const std::string& Name,
                  std::optional<std::string> Attached, int& Index) {
    TGivenOption g{Option.Id, Name, std::nullopt};
    if (!Option.TakesValue()) {
      if (Attached) return Error = Name + " takes no value", false;
    } else if (Attached) {
      g.Value = std::move(Attached);
    } else if (Index + 1 < argc) {
      // Index is the caller's loop counter, so the value is not read again as an option. It is
      // taken even when it begins with a dash.
      g.Value = argv[++Index];
    } else {
      return Error = Name + " needs a value", false;
    }
    given.push_back(std::move(g));
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      // A closing "--" is accepted only as the last argument, since nothing but options is taken.
      if (i + 1 < argc) return Error = "unexpected argument " + Quoted(argv[i + 1]), std::nullopt;
      break;
    }
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      // For "--scale=2" the sign is at 7, so 5 characters from position 2 give "scale".
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const TOptionSpec* o = FindLong(Options, name, System, Error);
      if (o == nullptr) return std::nullopt;
      std::optional<std::string> attached;
      if (eq != std::string::npos) attached = arg.substr(eq + 1);
      // The full name is recorded even when only its beginning was typed.
      if (!take(*o, std::string("--") + o->Name, std::move(attached), i)) return std::nullopt;
      if (o->EndsReading) break;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-')
      return Error = "unexpected argument " + Quoted(arg), std::nullopt;
    {
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
      // Tried before the letters, or "-root" would be read as -r, -o, -o and -t.
      if (const TOptionSpec* o = FindOneDash(Options, name, System)) {
        std::optional<std::string> attached;
        if (eq != std::string::npos) attached = arg.substr(eq + 1);
        if (!take(*o, "-" + name, std::move(attached), i)) return std::nullopt;
        if (o->EndsReading) break;
        continue;
      }
    }
    // Letters, the last of them perhaps with its value in the rest.
    bool ended = false;
    for (std::size_t k = 1; k < arg.size() && !ended; ++k) {
      const TOptionSpec* o = FindLetter(Options, arg[k], System, Error);
      if (o == nullptr) return std::nullopt;
      std::optional<std::string> attached;
      // The rest of the argument is the value: "-n5" gives "5". With nothing left, the next
      // argument is taken instead.
      if (o->TakesValue() && k + 1 < arg.size()) {
        attached = arg.substr(k + 1);
        ended = true;
      }
      if (!take(*o, std::string("-") + o->Letter, std::move(attached), i)) return std::nullopt;
      // A break would leave only the loop over the letters, and the arguments after it would still
      // be read.
      if (o->EndsReading) return given;
    }
  }
  return given;
}

std::string OptionsHelp(std::span<const TOptionSpec> Options, TSystem System) {
  std::size_t column = 0;
  for (const TOptionSpec& o : Options)
    if (o.On(System)) column = std::max(column, Forms(o, System).size() + 2);
  // One long form thus cannot push the help of all the others to the right.
  column = std::min(column, kMostHelpColumn);
  std::string help;
  for (const TOptionSpec& o : Options) {
    if (!o.On(System)) continue;
    const std::string forms = Forms(o, System);
    help += forms;
    // Forms of 22 characters still leave the gap of two before column 24; 23 send the help to the
    // next line. The subtraction below therefore cannot wrap around.
    if (forms.size() + 2 > column) {
      help += '\n';
      help.append(column, ' ');
    } else {
      help.append(column - forms.size(), ' ');
    }
    AppendWrapped(help, o.Help.On(System), column, column);
    help += '\n';
  }
  return help;
}

std::string Wrapped(const std::string& Text, std::size_t Indent) {
  // The indent is already written, so wrapping starts counting from that column.
  std::string out(Indent, ' ');
  AppendWrapped(out, Text, Indent, Indent);
  return out;
}

std::string VersionText(const char* Program) {
  return std::string(Program) + " " + kOrbVersion + "\n" + kOrbCopyright +
         "\nLicense MIT (Expat) <https://spdx.org/licenses/MIT.html>\n"
         "This is free software, provided as is, without warranty of any kind.\n";
}
