#include "CaptureOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/Unit1.h"

const char* const kCaptureUsage =
    "usage: orb-capture [--dir DIR] [--raw PATH|-] [--wav PATH] [--video PATH]\n"
    "                   [--linger SECONDS] [--ticks N]\n"
    "  Runs the show without a display or a sound device, one 10 ms tick after\n"
    "  another on a virtual clock, and writes what the window shows and what\n"
    "  the music plays.\n"
    "  --dir DIR       read \"orbtune.xm\" and \"end.bmp\" from DIR (default: .)\n"
    "  --raw PATH      write every presented frame as 640x480 rgb24, rows\n"
    "                  top-down, frame after frame; - is standard output\n"
    "  --wav PATH      write the music from its start to the end of the\n"
    "                  capture: 48 kHz stereo 16-bit WAV, 480 frames a tick\n"
    "  --video PATH    write an MP4 (H.264 at 100 frames/s, AAC sound) of the\n"
    "                  show as seen and heard; needs the ffmpeg program\n"
    "  --linger SECONDS  keep the closing picture and the music this long at\n"
    "                  the end of --wav and --video (default 3; at least one\n"
    "                  frame)\n"
    "  --ticks N       stop after N ticks (default: when the show ends)\n"
    "  --help          show this text\n";

namespace {
bool ParseWhole(const char* v, std::int64_t& n) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, n);
  return ec == std::errc() && ptr == end && n >= 0;
}

bool ParseSeconds(const char* v, double& s) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, s, std::chars_format::fixed);
  return ec == std::errc() && ptr == end && std::isfinite(s) && s >= 0 &&
         s <= kMaxLingerSeconds;
}
}  // namespace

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
    if (arg == "--help" || arg == "-h") {
      o.Help = true;
    } else if (arg == "--dir" || arg == "--raw" || arg == "--wav" || arg == "--video") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      if (*v == '\0') {
        Error = arg + " needs a non-empty value";
        return std::nullopt;
      }
      (arg == "--dir"   ? o.Dir
       : arg == "--raw" ? o.RawPath
       : arg == "--wav" ? o.WavPath
                        : o.VideoPath) = v;
    } else if (arg == "--ticks") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      if (!ParseWhole(v, o.Ticks)) {
        Error = "--ticks takes a whole number of 0 or more, not \"" +
                std::string(v) + "\"";
        return std::nullopt;
      }
    } else if (arg == "--linger") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      double seconds = 0;
      if (!ParseSeconds(v, seconds)) {
        Error = "--linger takes seconds from 0 to 3600, such as 3 or 0.5, not \"" +
                std::string(v) + "\"";
        return std::nullopt;
      }
      o.LingerTicks = std::max<std::int64_t>(1, std::llround(seconds * kTicksPerSecond));
    } else {
      Error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  if (!o.WavPath.empty() && o.WavPath == o.VideoPath) {
    Error = "--wav and --video name the same file";
    return std::nullopt;
  }
  return o;
}
