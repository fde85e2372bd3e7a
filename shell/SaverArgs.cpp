/*
 * Reads a screen saver's arguments into a TSaverArgs. The first one gives a letter and perhaps a
 * handle; a leftover argument or an unreadable handle makes the result Bad, with the reason in
 * Error.
 */
#include "shell/SaverArgs.h"

#include <cctype>
#include <optional>

#include "shell/OrbOptions.h"

TSaverArgs ParseSaverArgs(int argc, char** argv) {
  TSaverArgs a;
  if (argc < 2) return a;
  auto bad = [&](const std::string& Why) {
    a.Run = TSaverRun::Bad;
    a.Error = Why;
    return a;
  };
  const std::string first = argv[1];
  // "/x", "-x" or "/x:HANDLE".
  const bool flag = first.size() >= 2 && (first[0] == '/' || first[0] == '-') &&
                    (first.size() == 2 || first[2] == ':');
  // tolower needs a value that fits unsigned char, hence the inner cast. A letter of 0 marks an
  // argument of the wrong shape, which the next test refuses.
  const char letter = flag ? static_cast<char>(std::tolower(static_cast<unsigned char>(first[1]))) : 0;
  if (letter != 's' && letter != 'p' && letter != 'c')
    return bad("unknown argument \"" + first + "\"");
  std::optional<std::string> window;
  int next = 2;
  if (first.size() > 2) {
    // "/p:123" yields "123"; "/p:" yields an empty text, which ParseWindowId refuses.
    window = first.substr(3);
  } else if (letter != 's' && argc > 2) {
    window = argv[2];
    next = 3;
  }
  if (argc > next) return bad("unknown argument \"" + std::string(argv[next]) + "\"");
  const std::string name = first.substr(0, 2);
  std::optional<unsigned long> id;
  if (window) {
    if (letter == 's') return bad(name + " takes no window");
    id = ParseWindowId(*window);
    if (!id) return bad(name + " takes a window handle, not \"" + *window + "\"");
  }
  switch (letter) {
    case 's':
      a.Run = TSaverRun::Show;
      break;
    case 'p':
      if (!id) return bad(name + " needs the handle of the window to draw in");
      a.Run = TSaverRun::Preview;
      break;
    default:
      a.Run = TSaverRun::Configure;
      break;
  }
  a.Window = id.value_or(0);
  return a;
}
