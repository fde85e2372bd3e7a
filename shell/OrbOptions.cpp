#include "shell/OrbOptions.h"

#include <charconv>
#include <cstdint>

#include "shell/CommandLine.h"

namespace {
// Far more monitors than any desktop has.
constexpr int kMaxMonitor = 63;
}  // namespace

const char* const kOrbUsage =
    "usage: orb [--scale N | --fullscreen [--fit] | --window-id XID] [--display N]\n"
    "  Plays the show in a 640x480 window. Without options the window is the\n"
    "  show's own: borderless, centred, deaf to keys.\n"
    "  --scale N        a borderless window of 640N by 480N, centred, each pixel\n"
    "                   an N by N block (N from 1 to 8; brought down to the\n"
    "                   largest that fits the screen)\n"
    "  --fullscreen     the whole screen, the picture at the largest whole scale\n"
    "                   that fits, centred on black, no pointer\n"
    "  --fit            with --fullscreen (or alone): the largest 4:3 area the\n"
    "                   screen holds, each pixel the nearest of the picture's\n"
    "  --window-id XID  draw in an existing X window (decimal or 0x-hex) at the\n"
    "                   largest whole scale that fits; XSCREENSAVER_WINDOW does\n"
    "                   the same when no other mode is given\n"
    "  --display N      the monitor to show on, 0 the primary (the default)\n"
    "  --help           show this text\n"
    "  --version        print the version\n"
    "  With --scale or --fullscreen, Esc and q end the show.\n"
    "  \"orbtune.xm\" and \"end.bmp\" are read from the first folder that holds\n"
    "  both: the current one, $ORB_DATA_DIR, ../share/orb beside the program,\n"
    "  data/ beside the program.\n";

std::optional<unsigned long> ParseWindowId(const std::string& Text) {
  const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  const char* begin = Text.data() + (hex ? 2 : 0);
  const char* end = Text.data() + Text.size();
  std::uint32_t id = 0;  // X ids are 29 bits
  const auto [ptr, ec] = std::from_chars(begin, end, id, hex ? 16 : 10);
  if (begin == end || ec != std::errc() || ptr != end || id == 0) return std::nullopt;
  return id;
}

std::optional<TOrbOptions> ParseOrbOptions(int argc, char** argv, std::string& Error) {
  TOrbOptions o;
  auto mode = [&](TDisplayMode m, const std::string& name) {
    if (o.ModeGiven && o.Display.Mode != m) {
      Error = name + " cannot be combined with another display mode";
      return false;
    }
    o.ModeGiven = true;
    o.Display.Mode = m;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const TOption opt = SplitOption(argv[i]);
    if (opt.Name == "--help" || opt.Name == "-h") {
      if (!NoValue(opt, Error)) return std::nullopt;
      o.Help = true;
    } else if (opt.Name == "--version") {
      if (!NoValue(opt, Error)) return std::nullopt;
      o.Version = true;
    } else if (opt.Name == "--fullscreen") {
      if (!NoValue(opt, Error) || !mode(TDisplayMode::Fullscreen, opt.Name)) return std::nullopt;
    } else if (opt.Name == "--fit") {
      if (!NoValue(opt, Error)) return std::nullopt;
      o.Display.Fit = true;
    } else if (opt.Name == "--display") {
      const std::optional<std::string> v = TakeValue(opt, argc, argv, i, Error);
      if (!v) return std::nullopt;
      int n = -1;
      const char* end = v->data() + v->size();
      const auto [ptr, ec] = std::from_chars(v->data(), end, n);
      if (v->empty() || ec != std::errc() || ptr != end || n < 0 || n > kMaxMonitor) {
        Error = "--display takes a monitor's number from 0 to " + std::to_string(kMaxMonitor) +
                ", not \"" + *v + "\"";
        return std::nullopt;
      }
      o.Display.Monitor = n;
    } else if (opt.Name == "--scale") {
      const std::optional<std::string> v = TakeValue(opt, argc, argv, i, Error);
      if (!v) return std::nullopt;
      int n = 0;
      const char* end = v->data() + v->size();
      const auto [ptr, ec] = std::from_chars(v->data(), end, n);
      if (v->empty() || ec != std::errc() || ptr != end || n < 1 || n > kMaxScale) {
        Error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                ", not \"" + *v + "\"";
        return std::nullopt;
      }
      if (!mode(TDisplayMode::Scaled, opt.Name)) return std::nullopt;
      o.Display.Scale = n;
    } else if (opt.Name == "--window-id") {
      const std::optional<std::string> v = TakeValue(opt, argc, argv, i, Error);
      if (!v) return std::nullopt;
      const std::optional<unsigned long> id = ParseWindowId(*v);
      if (!id) {
        Error = "--window-id takes an X window id such as 0x1a00003, not \"" + *v + "\"";
        return std::nullopt;
      }
      if (!mode(TDisplayMode::Foreign, opt.Name)) return std::nullopt;
      o.Display.WindowId = *id;
    } else {
      Error = "unknown argument \"" + std::string(argv[i]) + "\"";
      return std::nullopt;
    }
  }
  // The area to fit is a screen's: alone, --fit asks for the full screen.
  if (o.Display.Fit && !mode(TDisplayMode::Fullscreen, "--fit")) return std::nullopt;
  // A window that exists already is where it is.
  if (o.Display.Monitor >= 0 && o.Display.Mode == TDisplayMode::Foreign) {
    Error = "--display cannot be combined with --window-id";
    return std::nullopt;
  }
  return o;
}

bool TakeScreensaverWindow(TOrbOptions& Options, const char* Value, std::string& Error) {
  if (Options.ModeGiven || Value == nullptr || *Value == '\0') return true;
  const std::optional<unsigned long> id = ParseWindowId(Value);
  if (!id) {
    Error = "XSCREENSAVER_WINDOW names no window: \"" + std::string(Value) + "\"";
    return false;
  }
  Options.Display.Mode = TDisplayMode::Foreign;
  Options.Display.WindowId = *id;
  return true;
}
