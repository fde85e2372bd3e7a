#include "shell/OrbOptions.h"

#include <charconv>
#include <cstdint>

#include "shell/CommandLine.h"

const char* const kOrbUsage =
    "usage: orb [--scale N | --fullscreen | --window-id XID | --root] [--sound]\n"
    "  Plays the show in a 640x480 window. Without options the window is the\n"
    "  show's own: borderless, centred, deaf to keys.\n"
    "  --scale N        a borderless window of 640N by 480N, centred, each pixel\n"
    "                   an N by N block (N from 1 to 8)\n"
    "  --fullscreen     the whole screen, the picture at the largest whole scale\n"
    "                   that fits, centred on black, no pointer\n"
    "  --window-id XID  draw in an existing X window (decimal or 0x-hex) as a\n"
    "                   screen saver hack: the whole picture at the largest whole\n"
    "                   scale that fits, or shrunk to fit, the show starting again\n"
    "                   at its end, silent, until a stop signal or the window's end;\n"
    "                   XSCREENSAVER_WINDOW does the same when no mode is given\n"
    "  --root           the same in $XSCREENSAVER_WINDOW, or else the root window\n"
    "  --sound          play the music in those two modes too\n"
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
  // --root and --window-id each name the window: one of them (the last of
  // several of the same).
  auto oneWindow = [&](bool root, const std::string& name) {
    if (root ? o.Display.WindowId != 0 : o.Display.Root) {
      Error = name + " cannot be combined with another window";
      return false;
    }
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
    } else if (opt.Name == "--sound") {
      if (!NoValue(opt, Error)) return std::nullopt;
      o.Sound = true;
    } else if (opt.Name == "--root" || opt.Name == "-root") {
      if (!NoValue(opt, Error) || !mode(TDisplayMode::Foreign, opt.Name) ||
          !oneWindow(true, opt.Name))
        return std::nullopt;
      o.Display.Root = true;
    } else if (opt.Name == "--window-id" || opt.Name == "-window-id") {
      const std::optional<std::string> v = TakeValue(opt, argc, argv, i, Error);
      if (!v) return std::nullopt;
      const std::optional<unsigned long> id = ParseWindowId(*v);
      if (!id) {
        Error = "--window-id takes an X window id such as 0x1a00003, not \"" + *v + "\"";
        return std::nullopt;
      }
      if (!mode(TDisplayMode::Foreign, opt.Name) || !oneWindow(false, opt.Name)) return std::nullopt;
      o.Display.WindowId = *id;
    } else {
      Error = "unknown argument \"" + std::string(argv[i]) + "\"";
      return std::nullopt;
    }
  }
  return o;
}

bool TakeScreensaverWindow(TOrbOptions& Options, const char* Value, std::string& Error) {
  if (Options.ModeGiven && !Options.Display.Root) return true;
  if (Value == nullptr || *Value == '\0') return true;
  const std::optional<unsigned long> id = ParseWindowId(Value);
  if (!id) {
    Error = "XSCREENSAVER_WINDOW names no window: \"" + std::string(Value) + "\"";
    return false;
  }
  Options.Display.Mode = TDisplayMode::Foreign;
  Options.Display.WindowId = *id;
  Options.Display.Root = false;
  return true;
}
