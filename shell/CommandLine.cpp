#include "shell/CommandLine.h"

TOption SplitOption(const std::string& Arg) {
  const std::size_t eq = Arg.find('=');
  if (Arg.rfind("--", 0) != 0 || Arg.size() <= 2 || eq == std::string::npos || eq == 2)
    return {Arg, std::nullopt};
  return {Arg.substr(0, eq), Arg.substr(eq + 1)};
}

std::optional<std::string> TakeValue(const TOption& Option, int argc, char** argv,
                                     int& Index, std::string& Error) {
  if (Option.Value) return Option.Value;
  if (Index + 1 >= argc) {
    Error = Option.Name + " needs a value";
    return std::nullopt;
  }
  return std::string(argv[++Index]);
}

bool NoValue(const TOption& Option, std::string& Error) {
  if (!Option.Value) return true;
  Error = Option.Name + " takes no value";
  return false;
}
