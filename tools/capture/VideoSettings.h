// How the capture's video is made, as the command line sets it.
#pragma once
#include <string>

// The encoder's defaults for a video that is not lossless, by its frame
// rate: x264's preset and quality, and its own parameters beyond them.
struct TVideoProfile {
  int FramesPerSecond;
  const char* Preset;
  int Crf;
  const char* X264Params;
};

// For sharing (the default): 50 frames a second, which sites take as they
// are, the whole show under 25 MB (10^6 bytes; bench/video_export.sh has the
// table it was chosen from). The deblocking filter would smooth the edges
// of the 2x2 blocks, which are the 1-pixel lines themselves, and the
// macroblock tree would hand the bits to what the trail copies from frame
// to frame rather than to the lines, which move: with both off the red
// stage keeps 94.5% of its lines' red rather than 91.9%, for 2.5% more
// bytes.
inline constexpr TVideoProfile kSharingVideo{50, "medium", 23,
                                             "cabac=1:8x8dct=1:no-deblock=1:mbtree=0"};
// Every tick, for a player: fast to make and large. ultrafast leaves out
// the arithmetic coder and the 8x8 transform, and so makes Constrained
// Baseline; with both back it is High and a sixth smaller, for up to a
// tenth more time.
inline constexpr TVideoProfile kFullRateVideo{100, "ultrafast", 17, "cabac=1:8x8dct=1"};

// How the video is made. For sharing (the default): H.264 High in yuv420p,
// which every player takes, with each pixel blown up to a 2 by 2 block so
// that the halved colour planes still hold the 1-pixel lines; AAC sound.
// Lossless: H.264 in RGB at crf 0, decoding to the very frames of --raw, and
// lossless sound (FLAC in Matroska, ALAC in MP4), 100 frames a second.
struct TVideoSettings {
  bool Lossless = false;
  int Scale = 0;            // each pixel an N by N block, 1 to 4; 0: 2, or 1 lossless
  int FramesPerSecond = 0;  // 100, or 50: every second tick; 0: 50, or 100 lossless
  int Crf = -1;             // x264's quality, 0 to 51; -1: the profile's (lossless: always 0)
  std::string Preset;       // x264's preset; empty: the profile's, or veryfast lossless

  int ScaleOrDefault() const { return Scale != 0 ? Scale : Lossless ? 1 : 2; }
  int FramesPerSecondOrDefault() const {
    return FramesPerSecond != 0 ? FramesPerSecond : Lossless ? 100 : kSharingVideo.FramesPerSecond;
  }
  // The defaults a video that is not lossless is made with at its rate.
  const TVideoProfile& Profile() const {
    return FramesPerSecondOrDefault() == kFullRateVideo.FramesPerSecond ? kFullRateVideo
                                                                        : kSharingVideo;
  }
  int CrfOrDefault() const { return Lossless ? 0 : Crf >= 0 ? Crf : Profile().Crf; }
  std::string PresetOrDefault() const {
    return !Preset.empty() ? Preset : Lossless ? "veryfast" : Profile().Preset;
  }
  // Ticks a frame stands for: 1 at 100 frames a second, 2 at 50.
  int TicksPerFrame() const;
};

// x264's presets, fastest first.
inline constexpr const char* kX264Presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                               "fast",      "medium",    "slow",     "slower",
                                               "veryslow",  "placebo"};
