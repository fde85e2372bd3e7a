#include "CaptureOptions.h"

#include <charconv>
#include <cstring>

const char* const kCaptureUsage =
    "usage: orb-capture [--dir DIR] [--raw PATH|-] [--ticks N]\n"
    "  Runs the show without a display, one tick after another, and writes\n"
    "  what the window shows.\n"
    "  --dir DIR    read \"orbtune.xm\" and \"end.bmp\" from DIR (default: .)\n"
    "  --raw PATH   write every presented frame as 640x480 rgb24, rows\n"
    "               top-down, frame after frame; - is standard output\n"
    "  --ticks N    stop after N ticks (default: when the show ends)\n";

std::optional<TCaptureOptions> ParseCaptureOptions(int argc, char** argv,
                                                   std::string& Error) {
  TCaptureOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        Error = arg + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--dir" || arg == "--raw") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      if (*v == '\0') {
        Error = arg + " needs a non-empty value";
        return std::nullopt;
      }
      (arg == "--dir" ? o.Dir : o.RawPath) = v;
    } else if (arg == "--ticks") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      std::int64_t n = 0;
      const char* end = v + std::strlen(v);
      const auto [ptr, ec] = std::from_chars(v, end, n);
      if (ec != std::errc() || ptr != end || n < 0) {
        Error = "--ticks takes a whole number of 0 or more, not \"" +
                std::string(v) + "\"";
        return std::nullopt;
      }
      o.Ticks = n;
    } else {
      Error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  return o;
}
