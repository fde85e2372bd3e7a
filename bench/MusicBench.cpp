// Cost of one tick's sound from the offline renderer: the show's own tune
// when the build has made it, and a one-note test module.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/music/TestModules.h"
#include "platform/midas/Midas.h"
#include "platform/midas/MidasOutput.h"

namespace {
// One tick's sound is a hundredth of a second, counted in frames; a frame holds one sample for
// each channel.
constexpr std::size_t kTickFrames = kMusicRate / 100;

// Loading and starting the module happen before the loop and closing down after it, so only
// MidasRenderOffline is timed.
void RenderTicks(benchmark::State& state, const std::string& path) {
  SetMidasOutput(TMidasOutput::Offline);
  MIDASstartup();
  MIDASinit();
  MIDASstartBackgroundPlay(0);
  const MIDASmodule module = MIDASloadModule(path.c_str());
  const MIDASmodulePlayHandle play = MIDASplayModule(module, 1);
  // After SkipWithError the loop below runs no iterations, and control still reaches the closing
  // calls.
  if (play == 0) state.SkipWithError(("cannot play " + path).c_str());
  std::vector<std::int16_t> out(kTickFrames * kMusicChannels);
  for (auto _ : state) {
    MidasRenderOffline(out.data(), kTickFrames);
    benchmark::DoNotOptimize(out.data());
  }
  // One iteration is one tick, and kIsRate divides the count by the elapsed time.
  state.counters["ticks/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  MIDASstopModule(play);
  MIDASfreeModule(module);
  MIDASstopBackgroundPlay();
  MIDASclose();
}

void BM_TickOfTheShowsTune(benchmark::State& state) {
  RenderTicks(state, ORB_DATA_DIR "/orbtune.xm");
}
BENCHMARK(BM_TickOfTheShowsTune);

void BM_TickOfATestModule(benchmark::State& state) {
  // The process id keeps two benches running at once from overwriting each other's module.
  const std::string path = "/tmp/orb-bench-music-" + std::to_string(getpid()) + ".mod";
  WriteBytes(path, MakeTestMod(4));
  RenderTicks(state, path);
  unlink(path.c_str());
}
BENCHMARK(BM_TickOfATestModule);
}  // namespace

BENCHMARK_MAIN();
