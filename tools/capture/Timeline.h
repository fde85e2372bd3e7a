// The capture's virtual clock. Tick k's picture stands from k x 10 ms (the
// picture shown before the first tick from 0, when the music starts) and
// the music runs 480 sample frames a tick, so picture and sound keep step
// however slowly the capture itself runs.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/midas/MidasOutput.h"
#include "shell/Schedule.h"

constexpr std::int64_t kSoundFramesPerTick = kMusicRate / kTicksPerSecond;
// 5 ms of fade where the recording cuts the music: at its end, and at its
// start when that is not the music's own.
constexpr std::int64_t kFadeFrames = kMusicRate / 200;

class TCaptureTimeline {
 public:
  // Sinks; either may be empty. Each returns false on a write failure. A
  // frame is the picture standing at tick Tick.
  std::function<bool(const std::uint32_t* Pixels, std::int64_t Tick)> OnFrame;
  std::function<bool(const std::int16_t* Samples, std::size_t Frames)> OnSound;
  // Pulls the next stretch of music; by default from the offline music layer.
  std::function<void(std::int16_t* Samples, std::size_t Frames)> Render =
      MidasRenderOffline;

  // The first tick recorded: the pictures and the music before it are
  // made, unseen, and the music fades in from its start.
  std::int64_t From = 0;

  TCaptureTimeline(int Width, int Height);
  // A paint of the window during tick Tick (0: before the first tick).
  bool Paint(const std::uint32_t* Pixels, std::int64_t Tick);
  // Tick has returned: its picture is final and the music has run to it.
  bool TickEnd(std::int64_t Tick);
  // Music up to the moment Tick begins. With FadeOut the sound is cut
  // there: its last kFadeFrames fall to silence instead of stopping dead.
  bool SoundTo(std::int64_t Tick, bool FadeOut = false);
  // Pictures of every tick before EndTick (the last one held).
  bool FramesTo(std::int64_t EndTick);

  std::int64_t FramesDone() const { return frames_; }
  // Sound frames handed on, from From.
  std::int64_t SoundFramesRecorded() const {
    return std::max<std::int64_t>(0, soundFrames_ - From * kSoundFramesPerTick);
  }

 private:
  std::vector<std::uint32_t> latest_;
  std::vector<std::int16_t> sound_;
  std::int64_t frames_ = 0;
  std::int64_t soundFrames_ = 0;
};
