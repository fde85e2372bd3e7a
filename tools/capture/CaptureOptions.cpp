#include "tools/capture/CaptureOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/CommandLine.h"
#include "shell/Schedule.h"

const char* const kCaptureUsage =
    "usage: orb-capture [-y] [--dir DIR] [--raw PATH|-] [--wav PATH|-] [--video PATH|-]\n"
    "                   [--lossless] [--scale N] [--fps 100|50] [--crf N] [--preset NAME]\n"
    "                   [--linger SECONDS] [--ticks N]\n"
    "  Runs the show without a display or a sound device, one 10 ms tick after\n"
    "  another on a virtual clock, and writes what the window shows and what\n"
    "  the music plays.\n"
    "  --dir DIR       read \"orbtune.xm\" and \"end.bmp\" from DIR (default:\n"
    "                  the first of ., $ORB_DATA_DIR, ../share/orb beside the\n"
    "                  program and data/ beside it that holds both)\n"
    "  --raw PATH      write every presented frame as 640x480 rgb24, rows\n"
    "                  top-down, frame after frame\n"
    "  --wav PATH      write the music from its start to the end of the\n"
    "                  capture: 48 kHz stereo 16-bit WAV, 480 frames a tick\n"
    "  --video PATH    write the show as seen and heard, PATH.mp4 or PATH.mkv;\n"
    "                  needs the ffmpeg program. By default fit for sharing:\n"
    "                  H.264 High, yuv420p, each pixel a 2x2 block, AAC sound\n"
    "  --lossless      the video decodes to the very frames of --raw (H.264 RGB\n"
    "                  at crf 0, 1x) with lossless sound (FLAC in .mkv, ALAC\n"
    "                  in .mp4)\n"
    "  --scale N       each pixel of the video an N by N block, 1 to 4\n"
    "                  (default 2, lossless 1)\n"
    "  --fps 100|50    video frames a second; 50 takes every second tick\n"
    "                  (default 100)\n"
    "  --crf N         x264's quality, 0 (best) to 51 (default 17)\n"
    "  --preset NAME   x264's preset, ultrafast to placebo (default ultrafast,\n"
    "                  lossless veryfast)\n"
    "  -y, --overwrite replace existing files without asking\n"
    "  --linger SECONDS  keep the closing picture and the music this long at\n"
    "                  the end of --wav and --video (default 4, as long as the\n"
    "                  show holds it; at least one frame)\n"
    "  --ticks N       stop after N ticks (default: when the show ends)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "  A PATH of - is standard output. A file is written under a temporary\n"
    "  name beside it and put in place when complete; a device, FIFO or\n"
    "  socket is written straight through (a video then as Matroska).\n"
    "  SIGINT, SIGTERM and SIGHUP stop at once and keep every old file.\n";

namespace {
bool ParseInRange(const char* v, int Low, int High, int& n) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, n);
  return ec == std::errc() && ptr == end && n >= Low && n <= High;
}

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
  std::string videoOption;  // the last option that shapes the video
  for (int i = 1; i < argc; ++i) {
    const TOption option = SplitOption(argv[i]);
    const std::string& arg = option.Name;
    std::string given;  // the option's value, once taken
    auto value = [&]() -> const char* {
      const std::optional<std::string> v = TakeValue(option, argc, argv, i, Error);
      if (!v) return nullptr;
      given = *v;
      return given.c_str();
    };
    auto flag = [&] { return NoValue(option, Error); };
    if (arg == "--help" || arg == "-h") {
      if (!flag()) return std::nullopt;
      o.Help = true;
    } else if (arg == "--version") {
      if (!flag()) return std::nullopt;
      o.Version = true;
    } else if (arg == "-y" || arg == "--overwrite") {
      if (!flag()) return std::nullopt;
      o.Overwrite = true;
    } else if (arg == "--lossless") {
      if (!flag()) return std::nullopt;
      o.Video.Lossless = true;
      videoOption = arg;
    } else if (arg == "--scale" || arg == "--crf" || arg == "--fps") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      int n = 0;
      const bool scale = arg == "--scale", crf = arg == "--crf";
      if (scale ? !ParseInRange(v, 1, 4, n)
          : crf ? !ParseInRange(v, 0, 51, n)
                : !ParseInRange(v, 50, 100, n) || (n != 50 && n != 100)) {
        Error = arg + (scale ? " takes 1 to 4" : crf ? " takes 0 to 51" : " takes 100 or 50") +
                ", not \"" + std::string(v) + "\"";
        return std::nullopt;
      }
      (scale ? o.Video.Scale : crf ? o.Video.Crf : o.Video.FramesPerSecond) = n;
      videoOption = arg;
    } else if (arg == "--preset") {
      const char* v = value();
      if (v == nullptr) return std::nullopt;
      if (std::find_if(std::begin(kX264Presets), std::end(kX264Presets), [v](const char* p) {
            return std::strcmp(p, v) == 0;
          }) == std::end(kX264Presets)) {
        Error = "--preset takes one of x264's presets (ultrafast ... placebo), not \"" +
                std::string(v) + "\"";
        return std::nullopt;
      }
      o.Video.Preset = v;
      videoOption = arg;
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
  if (!videoOption.empty() && o.VideoPath.empty()) {
    Error = videoOption + " shapes the --video output, and there is none";
    return std::nullopt;
  }
  if (o.Video.Lossless && o.Video.Crf >= 0) {
    Error = "--lossless is crf 0; it takes no --crf";
    return std::nullopt;
  }
  return o;
}
