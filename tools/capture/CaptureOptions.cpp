#include "CaptureOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/Unit1.h"

const char* const kCaptureUsage =
    "usage: orb-capture [-y] [--dir DIR] [--raw PATH|-] [--wav PATH|-] [--video PATH|-]\n"
    "                   [--linger SECONDS] [--ticks N]\n"
    "  Runs the show without a display or a sound device, one 10 ms tick after\n"
    "  another on a virtual clock, and writes what the window shows and what\n"
    "  the music plays.\n"
    "  --dir DIR       read \"orbtune.xm\" and \"end.bmp\" from DIR (default: .)\n"
    "  --raw PATH      write every presented frame as 640x480 rgb24, rows\n"
    "                  top-down, frame after frame\n"
    "  --wav PATH      write the music from its start to the end of the\n"
    "                  capture: 48 kHz stereo 16-bit WAV, 480 frames a tick\n"
    "  --video PATH    write the show as seen and heard (H.264 at 100 frames/s,\n"
    "                  AAC sound) as PATH.mp4 or PATH.mkv; needs the ffmpeg\n"
    "                  program\n"
    "  -y, --overwrite replace existing files without asking\n"
    "  --linger SECONDS  keep the closing picture and the music this long at\n"
    "                  the end of --wav and --video (default 3; at least one\n"
    "                  frame)\n"
    "  --ticks N       stop after N ticks (default: when the show ends)\n"
    "  --help          show this text\n"
    "  A PATH of - is standard output. A file is written under a temporary\n"
    "  name beside it and put in place when complete; a device, FIFO or\n"
    "  socket is written straight through (a video then as Matroska).\n"
    "  SIGINT, SIGTERM and SIGHUP stop at once and keep every old file.\n";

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
    std::string arg = argv[i];
    std::string attached;  // the value of --opt=value
    bool hasAttached = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      attached = arg.substr(eq + 1);
      hasAttached = true;
      arg.resize(eq);
    }
    auto value = [&]() -> const char* {
      if (hasAttached) {
        hasAttached = false;
        return attached.c_str();
      }
      if (i + 1 >= argc) {
        Error = arg + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    auto flag = [&] {
      if (!hasAttached) return true;
      Error = arg + " takes no value";
      return false;
    };
    if (arg == "--help" || arg == "-h") {
      if (!flag()) return std::nullopt;
      o.Help = true;
    } else if (arg == "-y" || arg == "--overwrite") {
      if (!flag()) return std::nullopt;
      o.Overwrite = true;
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
      Error = "unknown argument \"" + std::string(argv[i]) + "\"";
      return std::nullopt;
    }
  }
  return o;
}
