// How the capture's video is made, as the command line sets it.
#pragma once
#include <string>

// How the video is made. For sharing (the default): H.264 High in yuv420p,
// which every player takes, with each pixel blown up to a 2 by 2 block so
// that the halved colour planes still hold the 1-pixel lines; AAC sound.
// Lossless: H.264 in RGB at crf 0, decoding to the very frames of --raw, and
// lossless sound (FLAC in Matroska, ALAC in MP4).
struct TVideoSettings {
  bool Lossless = false;
  int Scale = 0;             // each pixel an N by N block, 1 to 4; 0: 2, or 1 lossless
  int FramesPerSecond = 100;  // 100, or 50: every second tick
  int Crf = -1;               // x264's quality, 0 to 51; -1: 17 (lossless: always 0)
  std::string Preset;         // x264's preset; empty: ultrafast, or veryfast lossless

  int ScaleOrDefault() const { return Scale != 0 ? Scale : Lossless ? 1 : 2; }
  int CrfOrDefault() const { return Lossless ? 0 : Crf >= 0 ? Crf : 17; }
  std::string PresetOrDefault() const {
    return !Preset.empty() ? Preset : Lossless ? "veryfast" : "ultrafast";
  }
  // Ticks a frame stands for: 1 at 100 frames a second, 2 at 50.
  int TicksPerFrame() const;
};

// x264's presets, fastest first.
inline constexpr const char* kX264Presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                               "fast",      "medium",    "slow",     "slower",
                                               "veryslow",  "placebo"};
