#include "Timeline.h"

#include <algorithm>

TCaptureTimeline::TCaptureTimeline(int Width, int Height)
    : latest_(static_cast<std::size_t>(Width) * Height, 0),
      sound_(static_cast<std::size_t>(kSoundFramesPerTick) * kMusicChannels) {}

bool TCaptureTimeline::FramesTo(std::int64_t EndTick) {
  for (; frames_ < EndTick; ++frames_)
    if (OnFrame && !OnFrame(latest_.data())) return false;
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

bool TCaptureTimeline::SoundTo(std::int64_t Tick) {
  const std::int64_t target = Tick * kSoundFramesPerTick;
  while (soundFrames_ < target) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(kSoundFramesPerTick, target - soundFrames_));
    Render(sound_.data(), n);
    soundFrames_ += static_cast<std::int64_t>(n);
    if (OnSound && !OnSound(sound_.data(), n)) return false;
  }
  return true;
}
