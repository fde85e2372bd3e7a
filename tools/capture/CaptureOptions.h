// Command line of the capture tool.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tools/capture/VideoSettings.h"
#include "shell/CommandLine.h"
#include "shell/Schedule.h"

struct TCaptureOptions {
  std::string Dir;        // where "orbtune.xm" and "end.bmp" are read; empty: here
  std::string RawPath;    // rgb24 frames; "-" is standard output; empty: none
  std::string WavPath;    // the music as heard, 48 kHz stereo 16-bit; empty: none
  std::string VideoPath;  // MP4 of picture and sound; empty: none
  std::int64_t Ticks = -1;         // stop after this many ticks; negative: at the end
  // How long the closing picture stays, in ticks: as long as in the show.
  std::int64_t LingerTicks = static_cast<std::int64_t>(kClosingPictureSeconds * kTicksPerSecond);
  TVideoSettings Video;
  bool Overwrite = false;  // replace existing files without asking
  bool Help = false;
  bool Version = false;
};

// The longest closing linger accepted, in seconds.
constexpr double kMaxLingerSeconds = 3600;

// Parses argv; on a bad command line, one that names no output among them,
// returns nothing and sets Error.
std::optional<TCaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& Error,
                                                   TSystem System = kThisSystem);

// What --help prints, in the words of System.
std::string CaptureHelp(TSystem System = kThisSystem);
