#include "tools/capture/Timeline.h"

#include <algorithm>

TCaptureTimeline::TCaptureTimeline(int Width, int Height)
    : latest_(static_cast<std::size_t>(Width) * Height, 0),
      sound_(static_cast<std::size_t>(kSoundFramesPerTick) * kMusicChannels) {}

bool TCaptureTimeline::FramesTo(std::int64_t EndTick) {
  for (; frames_ < EndTick; ++frames_)
    if (OnFrame && !OnFrame(latest_.data(), frames_)) return false;
  return true;
}

bool TCaptureTimeline::Paint(const std::uint32_t* Pixels, std::int64_t Tick) {
  // A paint in tick t ends the picture of every earlier tick.
  if (!FramesTo(Tick)) return false;
  std::copy(Pixels, Pixels + latest_.size(), latest_.begin());
  return true;
}

bool TCaptureTimeline::TickEnd(std::int64_t Tick) {
  return FramesTo(Tick + 1) && SoundTo(Tick);
}

bool TCaptureTimeline::SoundTo(std::int64_t Tick, bool FadeOut) {
  const std::int64_t target = Tick * kSoundFramesPerTick;
  while (soundFrames_ < target) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(kSoundFramesPerTick, target - soundFrames_));
    Render(sound_.data(), n);
    // A straight line down to 0 at the last frame, in whole numbers, so it
    // is the same on every machine.
    for (std::size_t k = 0; FadeOut && k < n; ++k) {
      const std::int64_t left = target - (soundFrames_ + static_cast<std::int64_t>(k)) - 1;
      if (left >= kFadeFrames) continue;
      for (int c = 0; c < kMusicChannels; ++c) {
        std::int16_t& v = sound_[k * kMusicChannels + c];
        v = static_cast<std::int16_t>(v * left / kFadeFrames);
      }
    }
    soundFrames_ += static_cast<std::int64_t>(n);
    if (OnSound && !OnSound(sound_.data(), n)) return false;
  }
  return true;
}
