// orb-plain-capture: the show's animated frames made by the plain passes and
// written as raw rgb24, like "orb-capture --raw", as the capture's yardstick.
//   orb-plain-capture --raw PATH|- [--ticks N]
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/plain/PlainRaster.h"
#include "bench/plain/PlainShow.h"

namespace {
constexpr const char* kUsage =
    "usage: orb-plain-capture --raw PATH [--ticks N]\n"
    "  --raw PATH   the frames of ticks 1 to N as 640x480 rgb24, '-' for standard output\n"
    "  --ticks N    stop after N ticks, 1 to 1022 (default 1022, the last animated one)\n";

// Returns the exit status for a bad command line, so main can return the call itself; failed
// output gives 1 instead.
int Usage(const std::string& why) {
  std::fprintf(stderr, "orb-plain-capture: %s\n%s", why.c_str(), kUsage);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string path;
  long ticks = kPlainFrames;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Checked before either branch steps i forward, which would otherwise read the null pointer
    // that ends argv.
    if ((arg == "--raw" || arg == "--ticks") && i + 1 >= argc) return Usage(arg + " needs a value");
    if (arg == "--raw") {
      path = argv[++i];
    } else if (arg == "--ticks") {
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an older error would
      // reject a good number.
      errno = 0;
      ticks = std::strtol(argv[++i], &end, 10);
      // The end pointer refuses "12x", where it stops at the x, and an empty value, where it never
      // moves.
      if (errno != 0 || *end != '\0' || end == argv[i] || ticks < 1 || ticks > kPlainFrames)
        return Usage("--ticks takes a whole number from 1 to 1022");
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (path.empty()) return Usage("--raw PATH is needed");

  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error
  std::FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "orb-plain-capture: cannot write \"%s\": %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  TPlainShow show;
  PlainStart(show);
  std::vector<std::uint32_t> picture(kPlainPixels);
  // Three bytes a pixel; both buffers are made once and overwritten by each tick.
  std::vector<std::uint8_t> rgb(kPlainPixels * 3);
  bool ok = true;
  for (long tick = 1; tick <= ticks && ok; ++tick) {
    // A show that ends early leaves ok true, so the frames written so far count as success.
    if (!PlainTick(show)) break;
    PlainPresent(show, picture.data());
    PlainPackRgb24(picture.data(), kPlainPixels, rgb.data());
    ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
  }
  // Buffered bytes may fail only when flushed. The call stands left of && so that it runs even
  // after a failed write.
  ok = std::fflush(out) == 0 && ok;
  // Closing can report a late error too, and again comes first so the file is closed either way;
  // standard output is left open.
  if (out != stdout) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "orb-plain-capture: cannot write \"%s\": %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
