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
  // The ticks recorded, From to To, both included (tick 0: the window before
  // the first tick); To negative: to the end. The show runs from its start
  // all the same, unseen before From.
  std::int64_t From = 0;
  std::int64_t To = -1;
  // How long the closing picture stays, in ticks: as long as in the show.
  std::int64_t LingerTicks = static_cast<std::int64_t>(kClosingPictureSeconds * kTicksPerSecond);
  TVideoSettings Video;
  bool Overwrite = false;  // replace existing files without asking
  bool Help = false;
  bool Version = false;
};

// The longest closing linger accepted, in seconds.
constexpr double kMaxLingerSeconds = 3600;
// The latest tick --from and --to take, far past any end.
constexpr std::int64_t kMaxMomentTicks = std::int64_t{1} << 40;

// The last tick recorded when --to cuts nothing: with --wav or --video the
// last of the closing picture's linger, with --raw alone the closing
// picture's own tick (raw frames are the ticks that draw); --ticks N ends at
// tick N before the closing one.
std::int64_t RecordingEnd(const TCaptureOptions& Options);
// The last tick recorded, --to's or the end's, whichever comes first.
std::int64_t LastRecordedTick(const TCaptureOptions& Options);

// Parses argv; on a bad command line, one that names no output among them,
// returns nothing and sets Error.
std::optional<TCaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& Error,
                                                   TSystem System = kThisSystem);

// What --help prints, in the words of System.
std::string CaptureHelp(TSystem System = kThisSystem);
