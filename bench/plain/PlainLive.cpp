// orb-plain-live: the show's animation as a plain SDL2 port, the yardstick
// of the live window's CPU use. Each tick the plain passes draw into an
// 8-bit surface, its palette is set from the colour table, it is blitted
// onto the window surface and the window is updated; then the loop sleeps
// to the next 10 ms. The music plays from "orbtune.xm" in the current
// directory, decoded by libopenmpt in the audio callback with the settings
// the show uses. ORB_TICK_LOG=PATH writes the timing of every tick in the
// show's format. Ends after the last animated frame (tick 1022).
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/plain/PlainShow.h"
#include "platform/os/ProcessTime.h"
#include "platform/vcl/TickLog.h"

namespace {
constexpr int kTickMs = 10;
constexpr int kRate = 48000;

void FeedAudio(void* Module, Uint8* Stream, int Length) {
  auto* out = reinterpret_cast<std::int16_t*>(Stream);
  const std::size_t frames = static_cast<std::size_t>(Length) / (2 * sizeof(std::int16_t));
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t got = openmpt_module_read_interleaved_stereo(
        static_cast<openmpt_module*>(Module), kRate, frames - done, out + 2 * done);
    if (got == 0) break;
    done += got;
  }
  std::fill(out + 2 * done, out + 2 * frames, std::int16_t{0});
}

// The tune, looping, or null when it cannot be read: the frames go on.
openmpt_module* LoadTune() {
  std::ifstream file("orbtune.xm", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  if (bytes.empty()) {
    std::fprintf(stderr, "orb-plain-live: cannot read \"orbtune.xm\"; no music\n");
    return nullptr;
  }
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
      nullptr, &error, nullptr, nullptr);
  if (module != nullptr) openmpt_module_set_repeat_count(module, -1);
  return module;
}

SDL_AudioDeviceID StartMusic(openmpt_module* Module) {
  if (Module == nullptr || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = FeedAudio;
  want.userdata = Module;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device;
}

std::int64_t Nanos(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now() - Since)
      .count();
}
}  // namespace

int main() {
  // The window surface as the display's shared-memory image, as the show
  // has it; SDL_FRAMEBUFFER_ACCELERATION in the environment still counts.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // An X display only, where it is measured: left to itself SDL would fall
  // back to an off-screen driver and draw for nobody.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "orb-plain-live: cannot open the display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("orb-plain-live", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kPlainWidth, kPlainHeight, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    std::fprintf(stderr, "orb-plain-live: cannot create the window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  openmpt_module* tune = LoadTune();
  const SDL_AudioDeviceID audio = StartMusic(tune);

  TPlainShow show;
  PlainStart(show);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      show.Screen.data(), kPlainWidth, kPlainHeight, 8, kPlainWidth, SDL_PIXELFORMAT_INDEX8);
  if (frame == nullptr)
    std::fprintf(stderr, "orb-plain-live: cannot make the 8-bit surface: %s\n", SDL_GetError());
  SDL_Color colours[256];

  TTickLog log;
  const auto start = std::chrono::steady_clock::now();
  Uint32 next = SDL_GetTicks() + kTickMs;
  bool running = frame != nullptr;
  for (int tick = 1; tick <= kPlainFrames && running; ++tick, next += kTickMs) {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
      if (event.type == SDL_QUIT) running = false;  // also SIGINT and SIGTERM
    if (!running) break;
    const Uint32 now = SDL_GetTicks();
    if (static_cast<Sint32>(next - now) > 0) SDL_Delay(next - now);

    const std::int64_t begun = Nanos(start), cpu = ProcessCpuNanos();
    PlainTick(show);
    for (int i = 0; i < 256; ++i)
      colours[i] = {show.Colours[i].Red, show.Colours[i].Green, show.Colours[i].Blue, 255};
    SDL_SetPaletteColors(frame->format->palette, colours, 0, 256);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr) SDL_BlitSurface(frame, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window);
    log.Tick(std::int64_t{tick} * kTickMs * 1'000'000, begun, Nanos(start), cpu);
  }

  if (audio != 0) SDL_CloseAudioDevice(audio);
  if (tune != nullptr) openmpt_module_destroy(tune);
  if (frame != nullptr) SDL_FreeSurface(frame);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
