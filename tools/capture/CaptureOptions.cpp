/*
 * Turns the arguments of orb-capture into a TCaptureOptions, writes its help text and works out
 * the tick a recording ends on. One table of options feeds both ReadCommandLine and OptionsHelp.
 * ParseCaptureOptions goes through the options that ReadCommandLine found, checks each value by
 * itself and stores it, and tests combinations only after the loop, when the order on the command
 * line no longer matters. The first failure sets Error and returns nothing, so a half-filled
 * struct never gets out. RecordingEnd reads the finished struct, and the last checks use it too.
 */
#include "tools/capture/CaptureOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/DataDir.h"
#include "shell/Schedule.h"

namespace {
// Each id ties a row of the table below to a case of the switch in ParseCaptureOptions, so a new
// option needs all three.
enum TCaptureOption {
  kDir, kRaw, kWav, kVideo, kLossless, kScale, kFps, kCrf, kPreset, kOverwrite, kLinger,
  kTicks, kFrom, kTo, kHelp, kVersion
};

// The ranges in these texts are plain words, not derived from the checks in ParseCaptureOptions: a
// changed limit has to be changed in both places. Where a row has two texts, they differ only in
// how they name the ffmpeg program.
const TOptionSpec kCaptureOptions[] = {
    {kDir, "dir", 0, {"DIR"},
     {"read \"orbtune.xm\" and \"end.bmp\" from DIR (default: the first folder that holds "
      "both, as below)"}},
    {kRaw, "raw", 0, {"PATH"},
     {"write every presented frame as 640x480 rgb24, rows top-down, frame after frame"}},
    {kWav, "wav", 0, {"PATH"},
     {"write the music from its start (or --from) to the end of the capture: 48 kHz stereo "
      "16-bit WAV, 480 frames a tick"}},
    {kVideo, "video", 0, {"PATH"},
     {"write the show as seen and heard, PATH.mp4 or PATH.mkv; needs the ffmpeg program. By "
      "default fit for sharing: H.264 High, yuv420p, each pixel a 2x2 block, AAC sound",
      "write the show as seen and heard, PATH.mp4 or PATH.mkv; needs ffmpeg.exe on PATH. By "
      "default fit for sharing: H.264 High, yuv420p, each pixel a 2x2 block, AAC sound"}},
    {kLossless, "lossless", 0, {},
     {"the video decodes to the very frames of --raw (H.264 RGB at crf 0, 1x) with lossless "
      "sound (FLAC in .mkv, ALAC in .mp4)"}},
    {kScale, "scale", 0, {"N"},
     {"each pixel of the video an N by N block, 1 to 4 (default 2, lossless 1)"}},
    {kFps, "fps", 0, {"100|50"},
     {"video frames a second: 50 takes every second tick, the whole show under 25 MB "
      "(default; lossless 100); 100 every tick, made fast and large for a player"}},
    {kCrf, "crf", 0, {"N"}, {"x264's quality, 0 (best) to 51 (default 23, at 100 fps 17)"}},
    {kPreset, "preset", 0, {"NAME"},
     {"x264's preset, ultrafast to placebo (default medium, at 100 fps ultrafast, lossless "
      "veryfast)"}},
    {kOverwrite, "overwrite", 'y', {}, {"replace existing files without asking"}},
    {kLinger, "linger", 0, {"SECONDS"},
     {"keep the closing picture and the music this long at the end of --wav and --video "
      "(default 4, as long as the show holds it; at least one frame)"}},
    {kTicks, "ticks", 0, {"N"}, {"stop after N ticks (default: when the show ends)"}},
    {kFrom, "from", 0, {"TICK"},
     {"record from tick TICK on, or from a time such as 3s or 2.5s (to the nearest tick); "
      "every output alike, the show run unseen before it, its sound faded in over 5 ms"}},
    {kTo, "to", 0, {"TICK"},
     {"record up to tick TICK, itself included, or up to a time such as 5s, the tick at 5 s "
      "left out; past the end (which --ticks and --linger set) the recording ends there"}},
    {kHelp, "help", 'h', {}, {"show this text"}, true},
    {kVersion, "version", 'V', {}, {"show the version and the licence"}, true},
};

// Printed as it stands, with its line breaks set by hand; kWhat and kWhere go through Wrapped
// instead.
const char* const kSynopsis =
    "usage: orb-capture [-y] [--dir DIR] [--raw PATH|-] [--wav PATH|-]\n"
    "                   [--video PATH|-] [--lossless] [--scale N] [--fps 100|50]\n"
    "                   [--crf N] [--preset NAME] [--linger SECONDS] [--ticks N]\n"
    "                   [--from TICK] [--to TICK]\n"
    "  or:  orb-capture --help | --version\n";

const char* const kWhat =
    "Runs the show without a display or a sound device, one 10 ms tick after another on a "
    "virtual clock, and writes what the window shows and what the music plays where at least "
    "one of --raw, --wav and --video says.";

// One wording for each kind of system; CaptureHelp picks with On.
const TWords kWhere = {
    "A PATH of - is standard output. A file is written under a temporary name beside it and "
    "put in place when complete; a device, FIFO or socket is written straight through, a "
    "video there as fragmented MP4 for a .mp4 name and as Matroska for any other. SIGINT, "
    "SIGTERM and SIGHUP stop at once and keep every old file.",
    "A PATH of - is standard output. A file is written under a temporary name beside it and "
    "put in place when complete; a device or a named pipe (\\\\.\\pipe\\NAME) is written "
    "straight through, a video there as fragmented MP4 for a .mp4 name and as Matroska for "
    "any other. Ctrl+C, Ctrl+Break and closing the console stop at once and keep every old "
    "file."};
// The whole text must be the number: from_chars takes no leading space or plus sign, and the test
// against end refuses "4x" and the empty string. A number out of range is still stored in n, so n
// counts only when the result is true.
bool ParseInRange(const char* v, int Low, int High, int& n) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, n);
  return ec == std::errc() && ptr == end && n >= Low && n <= High;
}

// A number too large for 64 bits fails through ec instead of wrapping round.
bool ParseWhole(const char* v, std::int64_t& n) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, n);
  return ec == std::errc() && ptr == end && n >= 0;
}

// The fixed format stops at an exponent, so "1e3" fails the test against end. from_chars also
// reads "inf" and "nan", which isfinite turns away.
bool ParseSeconds(const char* v, double& s) {
  const char* end = v + std::strlen(v);
  const auto [ptr, ec] = std::from_chars(v, end, s, std::chars_format::fixed);
  return ec == std::errc() && ptr == end && std::isfinite(s) && s >= 0 &&
         s <= kMaxLingerSeconds;
}
// A moment of the recording: a tick, or seconds ending in "s" (up to nine
// digits before the point), rounded half up to the nearest tick. Gives the
// tick; Seconds says which it was.
bool ParseMoment(const char* v, std::int64_t& Tick, bool& Seconds) {
  std::string text = v;
  Seconds = !text.empty() && text.back() == 's';
  if (!Seconds) return ParseWhole(v, Tick) && Tick <= kMaxMomentTicks;
  text.pop_back();
  // Without a point, find gives npos and whole takes the entire text.
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return t.find_first_not_of("0123456789") == std::string::npos;
  };
  // Either side of the point may be empty, but not both: ".5s" and "5.s" pass, "s" and ".s" do
  // not. A sign or a second point is no digit and fails. Nine digits give at most about 10^11
  // ticks, which stays below kMaxMomentTicks without a test of its own.
  if (!digits(whole) || !digits(fraction) || whole.size() > 9 || whole.size() + fraction.size() == 0)
    return false;
  // Hundredths of a second are ticks; the digit after them rounds.
  static_assert(kTicksPerSecond == 100);
  // Working on the digits avoids binary fractions. "2.345s" gives "345": 200 + 34 ticks, and the 5
  // rounds up to 235. "2.5s" is padded to "500" and gives 250. Digits after the third cannot
  // change a half-up rounding. The "0" put before whole lets stoll read ".5s", since it throws on
  // an empty string.
  const std::string hundredths = (fraction + "000").substr(0, 3);
  Tick = std::stoll("0" + whole) * kTicksPerSecond + std::stoi(hundredths) / 10 +
         (hundredths[2] >= '5' ? 1 : 0);
  return true;
}

// "--from 500", or "--from 5s (tick 500)" where it was given in seconds.
std::string Moment(const char* Option, const std::string& Given, bool Seconds,
                   std::int64_t Tick) {
  return std::string(Option) + " " + Given +
         (Seconds ? " (tick " + std::to_string(Tick) + ")" : std::string());
}
}  // namespace

// The closing picture's own tick is the first of its linger, hence the - 1: a linger of 400 ticks
// ends at kClosingTick + 399, and one of 1 at kClosingTick itself. A Ticks below kClosingTick cuts
// the linger off altogether; from kClosingTick up it has no effect. The result depends on which
// paths are set, so ask only when all options are stored.
std::int64_t RecordingEnd(const TCaptureOptions& Options) {
  const bool timed = !Options.WavPath.empty() || !Options.VideoPath.empty();
  if (Options.Ticks >= 0 && Options.Ticks < kClosingTick) return Options.Ticks;
  return timed ? kClosingTick + Options.LingerTicks - 1 : kClosingTick;
}

std::int64_t LastRecordedTick(const TCaptureOptions& Options) {
  const std::int64_t end = RecordingEnd(Options);
  // A To past the end is no error; it is cut to the end here.
  return Options.To >= 0 ? std::min(Options.To, end) : end;
}

std::string CaptureHelp(TSystem System) {
  return std::string(kSynopsis) + Wrapped(kWhat) + "\n\n" + OptionsHelp(kCaptureOptions, System) +
         "\n" + Wrapped(kWhere.On(System)) + "\n" + Wrapped(DataDirWords(System)) + "\n";
}

std::optional<TCaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& Error,
                                                   TSystem System) {
  const auto given = ReadCommandLine(kCaptureOptions, argc, argv, Error, System);
  if (!given) return std::nullopt;
  TCaptureOptions o;
  std::string videoOption;  // the last option that shapes the video
  std::string from, to;     // --from and --to as given
  bool fromSeconds = false, toSeconds = false;
  for (const TGivenOption& g : *given) {
    const std::string& arg = g.Name;
    // Null for an option without a value. The cases that read v are those whose table row names a
    // value, and they rely on ReadCommandLine to have insisted on one.
    const char* v = g.Value ? g.Value->c_str() : nullptr;
    switch (g.Id) {
      case kHelp:
        o.Help = true;
        break;
      case kVersion:
        o.Version = true;
        break;
      case kOverwrite:
        o.Overwrite = true;
        break;
      case kLossless:
        o.Video.Lossless = true;
        videoOption = arg;
        break;
      case kScale:
      case kCrf:
      case kFps: {
        int n = 0;
        const bool scale = g.Id == kScale, crf = g.Id == kCrf;
        // For --fps the range is only a first sieve: 75 passes it and is then refused, as only 50
        // and 100 are taken.
        if (scale ? !ParseInRange(v, 1, 4, n)
            : crf ? !ParseInRange(v, 0, 51, n)
                  : !ParseInRange(v, 50, 100, n) || (n != 50 && n != 100)) {
          Error = arg + (scale ? " takes 1 to 4" : crf ? " takes 0 to 51" : " takes 100 or 50") +
                  ", not \"" + std::string(v) + "\"";
          return std::nullopt;
        }
        (scale ? o.Video.Scale : crf ? o.Video.Crf : o.Video.FramesPerSecond) = n;
        videoOption = arg;
        break;
      }
      case kPreset:
        // The comparison is exact, so "Medium" is refused.
        if (std::find_if(std::begin(kX264Presets), std::end(kX264Presets), [v](const char* p) {
              return std::strcmp(p, v) == 0;
            }) == std::end(kX264Presets)) {
          Error = arg + " takes one of x264's presets (ultrafast ... placebo), not \"" +
                  std::string(v) + "\"";
          return std::nullopt;
        }
        o.Video.Preset = v;
        videoOption = arg;
        break;
      case kDir:
      case kRaw:
      case kWav:
      case kVideo:
        // An empty path in TCaptureOptions means that the option was not given, so an explicit
        // empty value would otherwise be dropped in silence.
        if (*v == '\0') {
          Error = arg + " needs a non-empty value";
          return std::nullopt;
        }
        (g.Id == kDir   ? o.Dir
         : g.Id == kRaw ? o.RawPath
         : g.Id == kWav ? o.WavPath
                        : o.VideoPath) = v;
        break;
      case kTicks:
        // Zero is accepted and ends the recording at tick 0, the window before the first tick.
        if (!ParseWhole(v, o.Ticks)) {
          Error = arg + " takes a whole number of 0 or more, not \"" + std::string(v) + "\"";
          return std::nullopt;
        }
        break;
      case kFrom:
      case kTo: {
        const bool isFrom = g.Id == kFrom;
        std::int64_t tick = 0;
        bool seconds = false;
        if (!ParseMoment(v, tick, seconds)) {
          Error = arg + " takes a tick or a time in seconds, such as 420 or 4.2s, not \"" +
                  std::string(v) + "\"";
          return std::nullopt;
        }
        // Such a time would be stored as tick -1, which in To means no limit. "0.004s" rounds to 0
        // and is refused as well, while a plain "--to 0" records tick 0.
        if (!isFrom && seconds && tick == 0) {
          Error = arg + " " + v + " ends before the first tick";
          return std::nullopt;
        }
        (isFrom ? from : to) = v;
        (isFrom ? fromSeconds : toSeconds) = seconds;
        // A time ends before its tick; a tick is itself recorded.
        (isFrom ? o.From : o.To) = isFrom || !seconds ? tick : tick - 1;
        break;
      }
      case kLinger: {
        double seconds = 0;
        if (!ParseSeconds(v, seconds)) {
          Error = arg + " takes seconds from 0 to 3600, such as 3 or 0.5, not \"" +
                  std::string(v) + "\"";
          return std::nullopt;
        }
        // At least one tick, so that RecordingEnd never falls before kClosingTick: 0.5 gives 50
        // ticks, 0 gives 1.
        o.LingerTicks = std::max<std::int64_t>(1, std::llround(seconds * kTicksPerSecond));
        break;
      }
    }
  }
  // Help and version need no output, so they leave before the checks on combinations; a bad value
  // met in the loop has already failed.
  if (o.Help || o.Version) return o;
  // This comes before the test for any output, so "--scale 2" alone is told about --video. Of
  // several such options the last one is named.
  if (!videoOption.empty() && o.VideoPath.empty()) {
    Error = videoOption + " shapes the --video output, and there is none";
    return std::nullopt;
  }
  // Any Crf from 0 up counts as given, so even "--crf 0" is refused beside --lossless.
  if (o.Video.Lossless && o.Video.Crf >= 0) {
    Error = "--lossless is crf 0; it takes no --crf";
    return std::nullopt;
  }
  if (o.RawPath.empty() && o.WavPath.empty() && o.VideoPath.empty()) {
    Error = "no output: name --raw, --wav or --video";
    return std::nullopt;
  }
  // From may equal the end, which records a single tick. With --raw alone the end is kClosingTick,
  // so a start within the linger is refused there but accepted with --wav or --video.
  if (o.From > RecordingEnd(o)) {
    Error = Moment("--from", from, fromSeconds, o.From) +
            " is past the end of the recording, tick " + std::to_string(RecordingEnd(o));
    return std::nullopt;
  }
  // "--from 5s --to 5s" fails here, as tick 500 is after tick 499, but "--from 500 --to 500"
  // records one tick.
  if (o.To >= 0 && o.From > o.To) {
    Error = Moment("--from", from, fromSeconds, o.From) + " is after " +
            Moment("--to", to, toSeconds, o.To);
    return std::nullopt;
  }
  return o;
}
