/*
 * Turns the show's command line into a TOrbOptions and writes the help from the same option table.
 * ReadCommandLine matches argv against kOrbOptions; ParseOrbOptions then walks what it returns,
 * converting values and refusing clashes through two local checks, one for the display mode and
 * one for the window. Rules that depend on the whole line, those for --fit beside another mode and
 * for --display, wait until the walk is over. TakeScreensaverWindow adjusts the finished result,
 * since it must know whether a mode was given.
 */
#include "shell/OrbOptions.h"

#include <charconv>
#include <cstdint>

#include "shell/DataDir.h"

namespace {
// Far more monitors than any desktop has.
constexpr int kMaxMonitor = 63;

// These ids tie a row of kOrbOptions to its case in ParseOrbOptions, so a new option needs an
// entry in all three places.
enum TOrbOption { kScale, kFullscreen, kFit, kWindowId, kRoot, kSound, kDisplay, kHelp, kVersion };

const TOptionSpec kOrbOptions[] = {
    {kScale, "scale", 0, {"N"},
     {"a borderless window of 640N by 480N, centred, each pixel an N by N block (N from 1 "
      "to 8; brought down to the largest that fits the screen)"}},
    {kFullscreen, "fullscreen", 0, {},
     {"the whole screen, the picture at the largest whole scale that fits, centred on black, "
      "no pointer"}},
    {kFit, "fit", 0, {},
     {"with --fullscreen (or alone): the largest 4:3 area the screen holds, each pixel the "
      "nearest of the picture's"}},
    // xscreensaver starts its hacks with "-root" and "-window-id ID".
    {kWindowId, "window-id", 0, {"XID", "HWND"},
     {"draw in an existing X window (decimal or 0x-hex) as a screen saver's hack does: the "
      "whole picture at the largest whole scale that fits, or shrunk to fit a preview, "
      "starting again at its end, silent, until a stop signal or the window's end; "
      "XSCREENSAVER_WINDOW does the same when no other mode is given",
      "draw in an existing window, given by its handle (decimal or 0x-hex), as a screen "
      "saver's preview: the whole picture at the largest whole scale that fits, or shrunk to "
      "fit, starting again at its end, silent, until the window's end"},
     false, true},
    {kRoot, "root", 0, {},
     {"the same in the window XSCREENSAVER_WINDOW names, or else in the root window", ""},
     false, true},
    {kSound, "sound", 0, {}, {"play the music in a lent window too"}},
    {kDisplay, "display", 0, {"N"},
     {"the monitor to show on, by number: 0 (the default) is the primary monitor; not with "
      "--window-id or --root",
      "the display to show on, by number: 0 (the default) is the main display; not with "
      "--window-id"}},
    {kHelp, "help", 'h', {}, {"show this text"}, true},
    {kVersion, "version", 'V', {}, {"print the version and the licence"}, true},
};

const TWords kSynopsis = {
    "usage: orb [--scale N | --fullscreen [--fit]] [--display N]\n"
    "  or:  orb (--window-id XID | --root) [--sound]\n"
    "  or:  orb --help | --version\n",
    "usage: orb [--scale N | --fullscreen [--fit]] [--display N]\n"
    "  or:  orb --window-id HWND [--sound]\n"
    "  or:  orb --help | --version\n"};

const TWords kWhat = {
    "Plays the show in a 640x480 window. Without options the window is the show's own: "
    "borderless, centred, deaf to keys."};

const TWords kKeys = {
    "With --scale or --fullscreen, Esc and q end the show. Closing the window, Ctrl+C, "
    "SIGTERM and SIGHUP end it in order at any time.",
    "With --scale or --fullscreen, Esc and q end the show. Closing the window ends it in "
    "order at any time."};

// Text that is a whole number from Low to High, digits alone.
std::optional<int> WholeNumber(const std::string& Text, int Low, int High) {
  int n = 0;
  const char* end = Text.data() + Text.size();
  // from_chars skips no spaces and takes no plus sign, and stops at the first character that does
  // not fit. Requiring ptr to reach the end therefore refuses " 5", "+5" and "5x"; a number too
  // large for int sets ec, and -3 parses but fails the range check.
  const auto [ptr, ec] = std::from_chars(Text.data(), end, n);
  if (Text.empty() || ec != std::errc() || ptr != end || n < Low || n > High) return std::nullopt;
  return n;
}
}  // namespace

std::string OrbHelp(TSystem System) {
  return std::string(kSynopsis.On(System)) + Wrapped(kWhat.On(System)) + "\n\n" +
         OptionsHelp(kOrbOptions, System) + "\n" + Wrapped(kKeys.On(System)) + "\n" +
         Wrapped(DataDirWords(System)) + "\n";
}

std::optional<unsigned long> ParseWindowId(const std::string& Text) {
  // The prefix is cut off by hand because from_chars does not accept "0x" in base 16. A bare "0x"
  // is too short to count as hex: it is read as decimal, stops at the x and is refused.
  const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  const char* begin = Text.data() + (hex ? 2 : 0);
  const char* end = Text.data() + Text.size();
  // The 32-bit type makes from_chars itself refuse larger values, however wide unsigned long is:
  // 4294967296 is out of range, while "0x1a00003" gives 27262979. Zero is refused as well, because
  // a WindowId of 0 means that no window was named.
  std::uint32_t id = 0;  // X ids are 29 bits, Windows' handles 32
  const auto [ptr, ec] = std::from_chars(begin, end, id, hex ? 16 : 10);
  if (begin == end || ec != std::errc() || ptr != end || id == 0) return std::nullopt;
  return id;
}

std::optional<TOrbOptions> ParseOrbOptions(int argc, char** argv, std::string& Error,
                                           TSystem System) {
  const auto given = ReadCommandLine(kOrbOptions, argc, argv, Error, System);
  if (!given) return std::nullopt;
  TOrbOptions o;
  // The first option that asks for a mode fixes it, and later ones must agree: --scale followed by
  // --fullscreen is refused, with the later option named in Error, while the same mode twice
  // passes. ModeGiven is tested first so that the default mode never counts as a clash.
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
  std::string windowGiven;  // the option that named it
  // Both window options ask for the Foreign mode, so the mode check cannot tell them apart. This
  // one looks at the field the other option would have set: WindowId when --root arrives, Root
  // when --window-id does.
  auto oneWindow = [&](bool root, const std::string& name) {
    if (root ? o.Display.WindowId != 0 : o.Display.Root) {
      Error = name + " cannot be combined with another window";
      return false;
    }
    windowGiven = name;
    return true;
  };
  // g.Value is dereferenced only for options whose table row names an argument, and relies on
  // ReadCommandLine to have filled it in.
  for (const TGivenOption& g : *given) {
    switch (g.Id) {
      case kHelp:
        // Only recorded here; main prints the text once the whole parse has succeeded.
        o.Help = true;
        break;
      case kVersion:
        o.Version = true;
        break;
      case kFullscreen:
        if (!mode(TDisplayMode::Fullscreen, g.Name)) return std::nullopt;
        break;
      case kScale: {
        const std::optional<int> n = WholeNumber(*g.Value, 1, kMaxScale);
        if (!n) {
          Error = g.Name + " takes a whole number from 1 to " + std::to_string(kMaxScale) +
                  ", not \"" + *g.Value + "\"";
          return std::nullopt;
        }
        if (!mode(TDisplayMode::Scaled, g.Name)) return std::nullopt;
        o.Display.Scale = *n;
        break;
      }
      case kFit:
        o.Display.Fit = true;
        break;
      case kDisplay: {
        const std::optional<int> n = WholeNumber(*g.Value, 0, kMaxMonitor);
        if (!n) {
          Error = g.Name + " takes a monitor's number from 0 to " + std::to_string(kMaxMonitor) +
                  ", not \"" + *g.Value + "\"";
          return std::nullopt;
        }
        o.Display.Monitor = *n;
        break;
      }
      case kWindowId: {
        const std::optional<unsigned long> id = ParseWindowId(*g.Value);
        if (!id) {
          Error = g.Name +
                  (System == TSystem::Windows ? " takes a window's handle such as 0x1a00003"
                                              : " takes an X window id such as 0x1a00003") +
                  ", not \"" + *g.Value + "\"";
          return std::nullopt;
        }
        // The mode is checked first, so --scale with --window-id is reported as a clash of display
        // modes, not of windows.
        if (!mode(TDisplayMode::Foreign, g.Name) || !oneWindow(false, g.Name))
          return std::nullopt;
        o.Display.WindowId = *id;
        o.Display.WindowName = *g.Value;
        break;
      }
      case kRoot:
        if (!mode(TDisplayMode::Foreign, g.Name) || !oneWindow(true, g.Name)) return std::nullopt;
        o.Display.Root = true;
        break;
      case kSound:
        o.Sound = true;
        break;
    }
  }
  // The area to fit is a screen's: alone, --fit asks for the full screen.
  if (o.Display.Fit && !mode(TDisplayMode::Fullscreen, "--fit")) return std::nullopt;
  // A window that exists already is where it is.
  if (o.Display.Monitor >= 0 && o.Display.Mode == TDisplayMode::Foreign) {
    // Both cases that ask for the Foreign mode go through oneWindow, which fills windowGiven for
    // this message. Even --display 0 is refused here, since 0 counts as a monitor that was asked
    // for.
    Error = "--display cannot be combined with " + windowGiven;
    return std::nullopt;
  }
  return o;
}

bool TakeScreensaverWindow(TOrbOptions& Options, const char* Value, std::string& Error) {
  // A mode given on the command line, other than --root, wins over the variable, whose value is
  // then not even parsed.
  if (Options.ModeGiven && !Options.Display.Root) return true;
  if (Value == nullptr || *Value == '\0') return true;
  const std::optional<unsigned long> id = ParseWindowId(Value);
  if (!id) {
    Error = "XSCREENSAVER_WINDOW names no window: \"" + std::string(Value) + "\"";
    return false;
  }
  Options.Display.Mode = TDisplayMode::Foreign;
  Options.Display.WindowId = *id;
  // With Root cleared, WindowId alone names the window, so the two are not both set, as oneWindow
  // ensures during the parse.
  Options.Display.Root = false;
  Options.Display.WindowName = Value;
  return true;
}
