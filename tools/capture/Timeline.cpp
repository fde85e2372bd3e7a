#include "tools/capture/Timeline.h"

#include <algorithm>

TCaptureTimeline::TCaptureTimeline(int Width, int Height)
    : latest_(static_cast<std::size_t>(Width) * Height, 0),
      sound_(static_cast<std::size_t>(kSoundFramesPerTick) * kMusicChannels) {}

bool TCaptureTimeline::FramesTo(std::int64_t EndTick) {
  for (; frames_ < EndTick; ++frames_)
    if (frames_ >= From && OnFrame && !OnFrame(latest_.data(), frames_)) return false;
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
  const std::int64_t first = From * kSoundFramesPerTick;
  const std::int64_t target = Tick * kSoundFramesPerTick;
  while (soundFrames_ < target) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(kSoundFramesPerTick, target - soundFrames_));
    Render(sound_.data(), n);
    // Straight lines up from 0 at the first frame recorded and down to 0 at
    // the last, in whole numbers, so they are the same on every machine.
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t at = soundFrames_ + static_cast<std::int64_t>(k);
      const std::int64_t in = at - first;         // frames into the recording
      const std::int64_t left = target - at - 1;  // frames before the cut
      const bool fadeIn = From > 0 && in >= 0 && in < kFadeFrames;
      const bool fadeOut = FadeOut && left < kFadeFrames;
      for (int c = 0; (fadeIn || fadeOut) && c < kMusicChannels; ++c) {
        std::int16_t& v = sound_[k * kMusicChannels + c];
        if (fadeIn) v = static_cast<std::int16_t>(v * in / kFadeFrames);
        if (fadeOut) v = static_cast<std::int16_t>(v * left / kFadeFrames);
      }
    }
    // What comes before the first frame recorded is heard by no one.
    const auto skip = static_cast<std::size_t>(
        std::clamp<std::int64_t>(first - soundFrames_, 0, static_cast<std::int64_t>(n)));
    soundFrames_ += static_cast<std::int64_t>(n);
    if (skip < n && OnSound && !OnSound(sound_.data() + skip * kMusicChannels, n - skip))
      return false;
  }
  return true;
}
