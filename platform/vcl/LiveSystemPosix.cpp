#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/vcl/LiveSystem.h"

void HoldEndSignals(bool Hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(Hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

namespace {
// SIGTERM is the one request SDL's handler takes as it is.
void HangUpAsTerminate(int) { kill(getpid(), SIGTERM); }
}  // namespace

// Like SDL with its own two: only where nothing else was set for it, so
// that a hang-up ignored from outside (nohup) stays ignored.
void TakeHangUp(bool Take) {
  struct sigaction action {};
  sigaction(SIGHUP, nullptr, &action);
  if (Take ? action.sa_handler != SIG_DFL : action.sa_handler != HangUpAsTerminate) return;
  action.sa_handler = Take ? HangUpAsTerminate : SIG_DFL;
  sigaction(SIGHUP, &action, nullptr);
}

// Only real displays count: left to itself SDL would fall back to an
// off-screen driver and show the show to nobody. An explicit SDL_VIDEODRIVER
// is followed as it stands.
bool ChooseDisplay(std::string& Error, std::string& DisplayName) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (hasX11) DisplayName = x11;
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return true;
  if (!hasX11 && !hasWayland) {
    Error = "no display is available (DISPLAY is not set)";
    return false;
  }
  // Wayland only where one is named: probing for it elsewhere prints noise.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, hasWayland ? "x11,wayland" : "x11");
  return true;
}

void SleepUntil(std::chrono::steady_clock::time_point Due) { std::this_thread::sleep_until(Due); }
