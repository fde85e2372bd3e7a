// Runs the show on the in-memory backend, as fast as the machine allows, and
// records what its window shows and what its music plays, tick by tick on a
// virtual clock. No display and no sound device are opened.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "CaptureOptions.h"
#include "Progress.h"
#include "RawWriter.h"
#include "Timeline.h"
#include "VideoEncoder.h"
#include "WavWriter.h"
#include "midas/MidasOutput.h"
#include "shell/Unit1.h"
#include "vcl/Headless.h"
#include "vcl/System.h"
#include "shell/Program.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;

int Fail(const std::string& message) {
  std::fprintf(stderr, "orb-capture: %s\n", message.c_str());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseCaptureOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orb-capture: %s\n%s", error.c_str(), kCaptureUsage);
    return 2;
  }
  if (options->Help) {
    std::fputs(kCaptureUsage, stdout);
    return 0;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error

  // Outputs are opened before moving to the data directory, so that their
  // paths mean what they say on the command line.
  TRawWriter raw;
  TWavWriter wav;
  TVideoEncoder video;
  const bool wantRaw = !options->RawPath.empty();
  const bool wantWav = !options->WavPath.empty();
  const bool wantVideo = !options->VideoPath.empty();
  auto abandon = [&] {
    wav.Abandon();
    video.Abandon();
  };
  if (wantRaw && !raw.Open(options->RawPath, error)) return Fail(error);
  if (wantWav && !wav.Open(options->WavPath, error)) return Fail(error);
  if (wantVideo && !video.Start(options->VideoPath, kWidth, kHeight, error)) {
    abandon();
    return Fail(error);
  }
  if (!options->Dir.empty() && chdir(options->Dir.c_str()) != 0) {
    abandon();
    return Fail("cannot enter \"" + options->Dir + "\": " + std::strerror(errno));
  }

  THeadlessBackend backend;
  backend.TickLimit = options->Ticks;
  // Which output failed; the first failure ends the run.
  bool rawFailed = false, wavFailed = false, videoFailed = false;
  auto failed = [&] { return rawFailed || wavFailed || videoFailed; };
  auto stop = [&](bool& which) {
    which = true;
    if (Application != nullptr) Application->Terminate();
  };

  TCaptureTimeline timeline(kWidth, kHeight);
  if (wantVideo)
    timeline.OnFrame = [&](const std::uint32_t* p) {
      return video.WriteFrame(p) || (stop(videoFailed), false);
    };
  if (wantWav || wantVideo)
    timeline.OnSound = [&](const std::int16_t* s, std::size_t n) {
      if (wantWav && !wav.Write(s, n)) return stop(wavFailed), false;
      if (wantVideo && !video.WriteSound(s, n)) return stop(videoFailed), false;
      return true;
    };

  const std::int64_t expectedTicks =
      options->Ticks < 0 ? kClosingTick : std::min(options->Ticks, kClosingTick);
  const bool timed = wantWav || wantVideo;
  const bool expectClosing = options->Ticks < 0 || options->Ticks >= kClosingTick;
  TProgress progress(expectedTicks + (!timed ? 0 : expectClosing ? options->LingerTicks : 1));

  backend.OnPaint = [&](const std::uint32_t* pixels, int w, int h, std::int64_t tick) {
    if (failed() || w != kWidth || h != kHeight) return;
    if (timed && !timeline.Paint(pixels, tick)) return;
    // The paint when the window is first shown comes before any frame.
    if (tick > 0 && wantRaw && !raw.Write(pixels, w, h)) stop(rawFailed);
  };
  std::int64_t lastTickEnded = 0;
  backend.OnTickEnd = [&](std::int64_t tick) {
    lastTickEnded = tick;
    progress.Update(tick);
    if (timed && !failed()) timeline.TickEnd(tick);
  };
  // A tick that does not return is the last stage's: the closing picture
  // then stays for the linger, with the music going on under it.
  auto endTick = [&] {
    const bool closing = backend.Ticks() > lastTickEnded;
    return backend.Ticks() + (closing ? options->LingerTicks : 1);
  };
  SetMidasOutput(TMidasOutput::Offline);
  // The music must be taken to the end before the stop sequence silences it.
  if (timed)
    SetMidasStopHook([&] {
      if (!failed()) timeline.SoundTo(endTick());
    });

  const auto start = std::chrono::steady_clock::now();
  const int showCode = RunProgram(backend, OrbProgram);
  if (timed && !failed()) {
    const std::int64_t end = endTick();
    // The linger's frames go one tick at a time, so the bar moves.
    for (std::int64_t t = timeline.FramesDone() + 1; t <= end && !failed(); ++t) {
      timeline.FramesTo(t);
      progress.Update(t);
    }
    if (!failed()) timeline.SoundTo(end);  // silence if no stop sequence ran
  }
  progress.Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Every output is finished or removed; the first problem is reported.
  std::string problem;
  auto note = [&](const std::string& why) {
    if (problem.empty()) problem = why;
  };
  if (!raw.Close(error)) note(error);
  if (rawFailed) note("cannot write \"" + options->RawPath + "\"");
  if (wantWav) {
    if (failed()) {
      wav.Abandon();
      if (wavFailed) note("cannot write \"" + options->WavPath + "\"");
    } else if (!wav.Close(error)) {
      note(error);
    }
  }
  if (wantVideo) {
    // ffmpeg's own message says why it stopped taking data.
    if (rawFailed || wavFailed) {
      video.Abandon();
    } else if (!video.Finish(error)) {
      note(error);
    }
  }
  if (!problem.empty()) return Fail(problem);

  char extra[96] = "";
  if (timed)
    std::snprintf(extra, sizeof extra, ", %.2f s of %s",
                  static_cast<double>(timeline.FramesDone()) / kTicksPerSecond,
                  wantVideo ? "video with sound" : "sound");
  std::fprintf(stderr, "orb-capture: %lld ticks, %lld frames in %.2f s (%.0f frames/s)%s\n",
               static_cast<long long>(backend.Ticks()), static_cast<long long>(raw.Frames()),
               seconds, seconds > 0 ? backend.Ticks() / seconds : 0.0, extra);
  return showCode;
}
