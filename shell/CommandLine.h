// Long options given as "--name value" or as "--name=value", alike for
// every program here.
#pragma once
#include <optional>
#include <string>

struct TOption {
  std::string Name;                  // the argument up to its first "="
  std::optional<std::string> Value;  // what follows that "=", if there is one
};

// Splits "--name=value"; any other argument comes back whole, without a
// value ("-" and "--" included).
TOption SplitOption(const std::string& Arg);

// The value of Option, which argv[Index] gave: its own after "=", or else
// the next argument, which Index then moves to. Nothing, with Error set,
// when there is none.
std::optional<std::string> TakeValue(const TOption& Option, int argc, char** argv,
                                     int& Index, std::string& Error);

// False, with Error set, when a flag that takes no value was given one.
bool NoValue(const TOption& Option, std::string& Error);
