// Program entry of the show in a web page. The page starts it once it may
// play sound; the data files lie in the current directory of the page's
// file system, preloaded. The exit code reaches the page through
// Module.onExit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/midas/MidasWeb.h"
#include "shell/DataDir.h"
#include "shell/Program.h"
#include "show/StageScript.h"
#include "platform/vcl/LiveWeb.h"
#include "platform/vcl/System.h"

namespace {
int RunShow() {
  std::string error;
  std::unique_ptr<TBackend> backend = OpenWebBackend(error);
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  if (!EnterDataDir(std::nullopt, error)) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 1;
  }
  SetMidasDevice(&kWebMidasDevice);
  return RunProgram(*backend, OrbProgram, {kClosingDrainPolls, kClosingPictureSeconds});
}
}  // namespace

int main() {
  // The program has slept in between, so its return would reach no one:
  // only an exit hands the code to the page.
  std::exit(RunShow());
}
