// Runs the show on the in-memory backend, as fast as the machine allows, and
// records what its window shows, tick by tick.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "CaptureOptions.h"
#include "RawWriter.h"
#include "shell/Unit1.h"
#include "vcl/Headless.h"
#include "vcl/System.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseCaptureOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orb-capture: %s\n%s", error.c_str(), kCaptureUsage);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error

  // Outputs are opened before moving to the data directory, so that their
  // paths mean what they say on the command line.
  TRawWriter raw;
  const bool wantRaw = !options->RawPath.empty();
  if (wantRaw && !raw.Open(options->RawPath, error)) {
    std::fprintf(stderr, "orb-capture: %s\n", error.c_str());
    return 1;
  }
  if (!options->Dir.empty() && chdir(options->Dir.c_str()) != 0) {
    std::fprintf(stderr, "orb-capture: cannot enter \"%s\": %s\n",
                 options->Dir.c_str(), std::strerror(errno));
    return 1;
  }

  THeadlessBackend backend;
  backend.TickLimit = options->Ticks;
  bool writeFailed = false;
  backend.OnPaint = [&](const std::uint32_t* pixels, int w, int h,
                        std::int64_t tick) {
    // The paint when the window is first shown comes before any frame.
    if (tick == 0 || !wantRaw || writeFailed) return;
    if (!raw.Write(pixels, w, h)) {
      writeFailed = true;
      if (Application != nullptr) Application->Terminate();
    }
  };

  const auto start = std::chrono::steady_clock::now();
  const int showCode = RunProgram(backend, [] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  if (!raw.Close(error) || writeFailed) {
    if (error.empty()) error = "cannot write \"" + options->RawPath + "\"";
    std::fprintf(stderr, "orb-capture: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "orb-capture: %lld ticks, %lld frames in %.2f s (%.0f frames/s)\n",
               static_cast<long long>(backend.Ticks()),
               static_cast<long long>(raw.Frames()), seconds,
               seconds > 0 ? backend.Ticks() / seconds : 0.0);
  return showCode;
}
