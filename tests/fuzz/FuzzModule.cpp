// Any bytes at all, taken as the music file once it has been read: the
// completeness check, the decoder, a stretch of looped playback in device
// sized buffers, and the free. Either the load refuses the bytes or they play
// without a fault, within the buffers they are given.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/midas/MidasOutput.h"
#include "platform/midas/ModuleFile.h"
#include "platform/midas/ModuleRender.h"

namespace {
// What the sound device asks for at a time, and how much of the song each
// run plays: enough for a few rows at any tempo, short enough to stay fast.
constexpr std::size_t kBufferFrames = 512;
constexpr std::size_t kBuffers = 8;
constexpr bool kLoopSong = true;  // the show plays its module looped

// Written after each buffer; any change means a write past the frames asked.
constexpr std::int16_t kGuard = 0x5A5A;
constexpr std::size_t kGuardValues = 64;

// libopenmpt is not built with coverage, so the fuzzer would see only our
// own checks. These counters tell it what kind of module a file became, so
// that it keeps inputs that load into new shapes of song.
constexpr std::size_t kFeatureCounters = 1024;
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t gFeatures[kFeatureCounters];

void Feature(unsigned kind, std::uint64_t value) {
  // Powers of two past 16, so that counts and lengths do not swamp the table.
  const unsigned bucket =
      value <= 16 ? static_cast<unsigned>(value)
                  : std::min(63u, 12u + static_cast<unsigned>(std::bit_width(value)));
  gFeatures[(kind * 64 + bucket) % kFeatureCounters] = 1;
}

unsigned TextHash(const char* text) {
  unsigned h = 0;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) h = h * 31 + static_cast<unsigned char>(*c);
  return h;
}

void NoteModuleShape(openmpt_module* module, const std::vector<std::int16_t>& sound) {
  Feature(1, static_cast<std::uint64_t>(openmpt_module_get_num_channels(module)));
  Feature(2, static_cast<std::uint64_t>(openmpt_module_get_num_orders(module)));
  Feature(3, static_cast<std::uint64_t>(openmpt_module_get_num_patterns(module)));
  Feature(4, static_cast<std::uint64_t>(openmpt_module_get_num_instruments(module)));
  Feature(5, static_cast<std::uint64_t>(openmpt_module_get_num_samples(module)));
  Feature(6, static_cast<std::uint64_t>(openmpt_module_get_num_subsongs(module)));
  const double seconds = openmpt_module_get_duration_seconds(module);
  Feature(7, seconds > 0 && seconds < 1e9 ? static_cast<std::uint64_t>(seconds * 10) : 0);
  const char* type = openmpt_module_get_metadata(module, "type");
  Feature(8, TextHash(type) % 48);
  openmpt_free_string(type);
  int peak = 0;
  for (std::int16_t v : sound) peak = std::max(peak, std::abs(static_cast<int>(v)));
  Feature(9, static_cast<std::uint64_t>(peak));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > kMaxModuleBytes) return 0;  // the file reader refuses these unread
  const std::vector<std::uint8_t> bytes(Data, Data + Size);
  if (!ExtendedModuleComplete(bytes)) {
    Feature(0, 0);
    return 0;
  }
  openmpt_module* module = OpenModule(bytes);
  Feature(0, module != nullptr ? 2 : 1);
  if (module == nullptr) return 0;

  StartModule(module, kLoopSong);
  std::vector<std::int16_t> sound;
  std::vector<std::int16_t> buffer(kBufferFrames * kMusicChannels + kGuardValues, kGuard);
  for (std::size_t k = 0; k < kBuffers; ++k) {
    RenderModule(module, buffer.data(), kBufferFrames);
    for (std::size_t g = kBufferFrames * kMusicChannels; g < buffer.size(); ++g)
      if (buffer[g] != kGuard) std::abort();
    sound.insert(sound.end(), buffer.begin(), buffer.begin() + kBufferFrames * kMusicChannels);
  }
  NoteModuleShape(module, sound);
  CloseModule(module);
  return 0;
}
