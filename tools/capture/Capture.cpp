// Runs the show on the in-memory backend, as fast as the machine allows, and
// records what its window shows and what its music plays, tick by tick on a
// virtual clock. No display and no sound device are opened.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/capture/CaptureOptions.h"
#include "tools/capture/Cores.h"
#include "tools/output/OutputFile.h"
#include "tools/capture/Progress.h"
#include "tools/capture/RawWriter.h"
#include "tools/output/StopSignals.h"
#include "tools/output/Terminal.h"
#include "tools/capture/Timeline.h"
#include "tools/capture/VideoEncoder.h"
#include "tools/capture/WavWriter.h"
#include "platform/midas/MidasOutput.h"
#include "raster/FrameBuffers.h"
#include "shell/DataDir.h"
#include "shell/Program.h"
#include "shell/Schedule.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"
#include "platform/vcl/UserText.h"

namespace {
// Threads that make and write the raw frames beside the show's own: with
// two the show's thread is the slower side on a machine of many cores.
constexpr int kMaxRawWorkers = 2;

// One for each core the tool may run on beyond the show's, up to the most
// that pays; none on a single core, where the show's thread writes.
int RawWorkers() {
  const int cores = UsableCores();
  if (cores == 0) return 1;
  return std::clamp(cores - 1, 0, kMaxRawWorkers);
}

void Say(const std::string& Message) {
  std::fprintf(stderr, "orb-capture: %s\n", Message.c_str());
}

int BadCommandLine(const std::string& Message) {
  return RefuseCommandLine(Message, CaptureHelp());
}

// The outputs asked for, each with the file it names.
struct TOutput {
  explicit TOutput(const char* AOption) : Option(AOption) {}
  const char* Option;
  std::string Path;  // empty: not asked for
  TOutputFile File;
  bool Wanted() const { return !Path.empty(); }
};

struct TOutputs {
  TOutput Raw{"--raw"}, Wav{"--wav"}, Video{"--video"};
  TVideoContainer Container = TVideoContainer::Mp4;
  std::array<TOutput*, 3> All() { return {&Raw, &Wav, &Video}; }
};

int RefuseTerminal(const TOutput& Output) {
  Say(std::string(Output.Option) + " " + Output.Path +
      ": binary output is not written to a terminal; redirect it or name a file");
  return kUsageExitCode;
}

// What every output names, before anything is touched: 0, or the exit code
// of a refusal. Two outputs naming one file are a bad command line, as is
// binary output to a terminal, which would only flood it (as gzip and
// ffmpeg refuse it).
int ResolveOutputs(TOutputs& Outputs, unsigned ClosedAtStart) {
  std::string error;
  for (TOutput* o : Outputs.All()) {
    if (!o->Wanted()) continue;
    if (!o->File.Resolve(o->Path, error)) return Say(error), 1;
    if (o->File.IsDescriptor() && o->File.Fd() <= 2 && (ClosedAtStart & (1u << o->File.Fd())) != 0)
      return Say(o->File.WriteError(EBADF)), 1;
    if (o->File.IsTerminal()) return RefuseTerminal(*o);
  }
  const auto all = Outputs.All();
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const TOutput &a = *all[i], &b = *all[j];
      if (!a.Wanted() || !b.Wanted()) continue;
      if (a.File.IsDescriptor() && b.File.IsDescriptor() && a.File.Fd() == STDOUT_FILENO &&
          b.File.Fd() == STDOUT_FILENO)
        return BadCommandLine(std::string(a.Option) + " and " + b.Option +
                              " cannot both write to standard output");
      if (a.File.SameFileAs(b.File))
        return BadCommandLine(std::string(a.Option) + " \"" + a.Path + "\" and " + b.Option +
                              " \"" + b.Path + "\" name the same file");
    }
  if (Outputs.Video.Wanted() &&
      !ChooseVideoContainer(Outputs.Video.File, Outputs.Container, error))
    return BadCommandLine(error);
  return 0;
}

// Asks at the terminal, as ffmpeg does. The whole line is the answer, so
// that nothing of it is left to answer the next question.
bool UserSaysReplace(const std::string& Path) {
  std::fprintf(stderr, "File \"%s\" already exists. Overwrite? [y/N] ", Path.c_str());
  std::fflush(stderr);
  int first = EOF, c = EOF;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n')
    if (first == EOF) first = c;
  return first == 'y' || first == 'Y';
}

// An existing file is replaced only with -y, or when the user says so; -y
// also lets a file that appears under a name meanwhile be replaced.
bool MayReplaceFiles(TOutputs& Outputs, bool Overwrite) {
  for (TOutput* o : Outputs.All()) {
    if (!o->Wanted()) continue;
    if (Overwrite) o->File.AllowReplace();
    if (!o->File.Replaces() || Overwrite) continue;
    if (IsTerminal(STDIN_FILENO)) {
      if (UserSaysReplace(o->Path)) {
        o->File.AllowReplace();
        continue;
      }
      if (StopSignal() == 0) Say("not replacing \"" + o->Path + "\"");
      return false;
    }
    Say("\"" + o->Path + "\" exists already (-y replaces it)");
    return false;
  }
  return true;
}

// One run of the show into the outputs: the writers, the virtual clock, and
// what ended it early.
struct TCapture {
  TCapture(const TCaptureOptions& AOptions, TOutputs& AOutputs)
      : Options(AOptions), Outputs(AOutputs) {}
  const TCaptureOptions& Options;
  TOutputs& Outputs;
  TRawWriter Raw{Outputs.Raw.File};
  TWavWriter Wav{Outputs.Wav.File};
  TVideoEncoder Video;
  TCaptureTimeline Timeline{kFrameWidth, kFrameHeight};
  THeadlessBackend Backend;
  std::string Problem;         // the first failure; it ends the run
  std::string ClosingFailure;  // the closing picture's report, with no --ticks
  std::int64_t LastTickEnded = 0;
  int ShowExitCode = 0;

  bool Timed() const { return Outputs.Wav.Wanted() || Outputs.Video.Wanted(); }
  bool Stopped() const { return !Problem.empty() || !ClosingFailure.empty() || StopSignal() != 0; }
  void Fail(const std::string& Why) {
    if (Problem.empty() && StopSignal() == 0) Problem = Why;
    if (Application != nullptr) Application->Terminate();
  }
  // The tick up to which the recording runs once the show has ended: a tick
  // that did not return is the last stage's, whose closing picture then
  // stays for the linger with the music going on under it. --to cuts it
  // short.
  std::int64_t EndTick() const {
    const bool closing = Backend.Ticks() > LastTickEnded;
    const std::int64_t end = Backend.Ticks() + (closing ? Options.LingerTicks : 1);
    return Options.To >= 0 ? std::min(end, Options.To + 1) : end;
  }
  // Raw frames: the ticks that draw from the first recorded; tick 0 is the
  // window before the show's first picture.
  bool RawTakes(std::int64_t Tick) const { return Tick > 0 && Tick >= Options.From; }
};

// 0, or the exit code of a failure.
int OpenOutputs(TCapture& C) {
  std::string error;
  for (TOutput* o : C.Outputs.All()) {
    if (o->Wanted() && !o->File.Open(error)) return Say(error), 1;
    if (o->Wanted() && o->File.IsTerminal()) return RefuseTerminal(*o);
  }
  if (C.Outputs.Wav.Wanted() && !C.Wav.Start(error)) return Say(error), 1;
  if (C.Outputs.Raw.Wanted()) C.Raw.Start(kFrameWidth, kFrameHeight, RawWorkers());
  if (C.Outputs.Video.Wanted() &&
      !C.Video.Start(C.Outputs.Video.File, C.Outputs.Container, C.Options.Video, kFrameWidth,
                     kFrameHeight, C.Options.From, error))
    return Say(error), 1;
  return 0;
}

// A video that stopped taking data: ffmpeg's exit says why.
void VideoBroke(TCapture& C) {
  std::string why = "ffmpeg stopped taking data for \"" + C.Outputs.Video.Path + "\"";
  std::string finished;
  if (!C.Video.Finish(finished)) why = finished;
  C.Fail(why);
}

void ConnectSinks(TCapture& C, TProgress& Progress) {
  if (C.Outputs.Video.Wanted())
    C.Timeline.OnFrame = [&C](const std::uint32_t* p, std::int64_t tick) {
      return C.Video.WriteFrame(p, tick) || (VideoBroke(C), false);
    };
  if (C.Timed())
    C.Timeline.OnSound = [&C](const std::int16_t* s, std::size_t n) {
      std::string error;
      if (C.Outputs.Wav.Wanted() && !C.Wav.Write(s, n, error)) return C.Fail(error), false;
      if (C.Outputs.Video.Wanted() && !C.Video.WriteSound(s, n)) return VideoBroke(C), false;
      return true;
    };
  // Without a video, the frames drawn in 8 bits go to the raw writer as
  // they are; the video takes every picture as the window shows it.
  if (C.Outputs.Raw.Wanted() && !C.Outputs.Video.Wanted()) {
    C.Backend.IndexedPlace = [&C] { return C.Raw.Place(); };
    C.Backend.IndexedReadHere = C.Raw.PacksOnCaller();
    C.Backend.OnIndexedPaint = [&C](const TIndexedPicture& picture, int w, int h,
                                    std::int64_t tick) {
      if (C.Stopped()) return C.Fail("");
      if (w != kFrameWidth || h != kFrameHeight) return;
      if (C.Timed() && !C.Timeline.FramesTo(tick)) return;
      if (C.RawTakes(tick) && !C.Raw.WriteIndexed(picture.Indices, picture.Colors))
        C.Fail(C.Outputs.Raw.File.WriteError(errno));
    };
  }
  C.Backend.OnPaint = [&C](const std::uint32_t* pixels, int w, int h, std::int64_t tick) {
    if (C.Stopped()) return C.Fail("");
    if (w != kFrameWidth || h != kFrameHeight) return;
    if (C.Timed() && !C.Timeline.Paint(pixels, tick)) return;
    if (C.RawTakes(tick) && C.Outputs.Raw.Wanted() && !C.Raw.Write(pixels, w, h))
      C.Fail(C.Outputs.Raw.File.WriteError(errno));
  };
  C.Backend.OnTickEnd = [&C, &Progress](std::int64_t tick) {
    C.LastTickEnded = tick;
    Progress.Update(tick);
    if (C.Stopped()) return C.Fail("");
    if (C.Timed()) C.Timeline.TickEnd(tick);
  };
  // Without --ticks a closing picture that cannot be read leaves a show
  // with no end, which must not be recorded for ever.
  C.Backend.OnErrorReport = [&C](const std::string& Title, const std::string& Text) {
    if (C.Options.Ticks >= 0) {
      std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
      return;
    }
    C.ClosingFailure = Text;
    C.Fail("");
  };
  // The music must be taken to the end before the stop sequence silences it.
  if (C.Timed())
    SetMidasStopHook([&C] {
      if (!C.Stopped()) C.Timeline.SoundTo(C.EndTick(), true);
    });
}

// The show from its first tick to its end, then the linger; --to ends the
// show early where it comes before --ticks and the closing picture.
void RunShow(TCapture& C, TProgress& Progress) {
  const TCaptureOptions& o = C.Options;
  C.Backend.TickLimit = o.To >= 0 && (o.Ticks < 0 || o.To < o.Ticks) ? o.To : o.Ticks;
  C.Timeline.From = o.From;
  SetMidasOutput(TMidasOutput::Offline);
  ConnectSinks(C, Progress);
  C.ShowExitCode = RunProgram(C.Backend, OrbProgram);
  SetMidasStopHook(nullptr);
  if (!C.Timed() || C.Stopped()) return;
  const std::int64_t end = C.EndTick();
  // The linger's frames go one tick at a time, so the bar moves.
  for (std::int64_t t = C.Timeline.FramesDone() + 1; t <= end && !C.Stopped(); ++t) {
    C.Timeline.FramesTo(t);
    Progress.Update(t);
  }
  if (!C.Stopped()) C.Timeline.SoundTo(end, true);  // silence if no stop sequence ran
}

// Everything that can still fail comes before the first file is put in
// place; from then on no signal can leave the outputs half published.
bool FinishOutputs(TCapture& C) {
  std::string error;
  if (C.Outputs.Raw.Wanted() && !C.Raw.Finish())
    return C.Fail(C.Outputs.Raw.File.WriteError(errno)), false;
  if (C.Outputs.Wav.Wanted() && !C.Wav.Finish(error)) return C.Fail(error), false;
  if (C.Outputs.Video.Wanted() && !C.Video.Finish(error)) return C.Fail(error), false;
  HoldStopSignals();
  if (StopSignal() != 0) return false;
  std::array<TOutputFile*, 3> files{};
  const auto all = C.Outputs.All();
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k]->Wanted()) files[k] = &all[k]->File;
  if (CommitOutputs(files.data(), files.size(), error)) return true;
  if (errno == EEXIST) error += " (-y replaces it)";
  return C.Fail(error), false;
}

void AbandonOutputs(TCapture& C) {
  C.Raw.Stop();
  HoldStopSignals();
  C.Video.Abandon();
  for (TOutput* o : C.Outputs.All()) o->File.Abandon();
}

std::string WorkingDirectory() {
  std::string dir(4096, '\0');
  while (getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

std::string NoEndMessage(const std::string& Report) {
  return "the show cannot end without its closing picture: " + Report + " (looked in \"" +
         WorkingDirectory() + "\"); --ticks N records it without one";
}

// " in 23.97 MB at 13.5 Mbit/s": what an output holds and its bit rate, in
// decimal units (a MB is 10^6 bytes, a kbit 1000 bits); nothing where the
// size is not known.
std::string SizeAndRate(std::int64_t Bytes, double Seconds) {
  if (Bytes < 0) return "";
  const double bytes = static_cast<double>(Bytes);
  const double bits = Seconds > 0 ? 8 * bytes / Seconds : 0;
  char size[32], rate[32] = "";
  if (bytes < 1e6)
    std::snprintf(size, sizeof size, " in %.1f kB", bytes / 1e3);
  else
    std::snprintf(size, sizeof size, " in %.2f MB", bytes / 1e6);
  if (Seconds > 0 && bits < 1e7)
    std::snprintf(rate, sizeof rate, " at %.0f kbit/s", bits / 1e3);
  else if (Seconds > 0)
    std::snprintf(rate, sizeof rate, " at %.1f Mbit/s", bits / 1e6);
  return std::string(size) + rate;
}

// What was written, by output: how much, its size and its bit rate. A sound
// that no music could fill is said to be silence.
void ReportSummary(const TCapture& C, double Seconds, bool Silent) {
  std::string written;
  auto add = [&written](const std::string& part) {
    written += (written.empty() ? ": " : ", ") + part;
  };
  char part[96];
  const std::int64_t soundFrames = C.Timeline.SoundFramesRecorded();
  const double soundSeconds = static_cast<double>(soundFrames) / kMusicRate;
  const char* sound = Silent ? "silence" : "sound";
  if (C.Outputs.Raw.Wanted()) {
    const std::int64_t frames = C.Raw.Frames();
    std::snprintf(part, sizeof part, "%lld raw frames", static_cast<long long>(frames));
    add(part + SizeAndRate(C.Raw.Bytes(), static_cast<double>(frames) / kTicksPerSecond));
  }
  if (C.Outputs.Wav.Wanted()) {
    std::snprintf(part, sizeof part, "%.2f s of %s", soundSeconds, sound);
    add(part + SizeAndRate(C.Wav.Bytes(), soundSeconds));
  }
  if (C.Outputs.Video.Wanted()) {
    const std::int64_t frames = C.Video.Frames();
    std::snprintf(part, sizeof part, "%lld video frames with %.2f s of %s",
                  static_cast<long long>(frames), soundSeconds, sound);
    add(part + SizeAndRate(C.Video.Bytes(), static_cast<double>(frames) *
                                                C.Options.Video.TicksPerFrame() / kTicksPerSecond));
  }
  if (Silent) written += "; no music could be played";
  std::fprintf(stderr, "orb-capture: %lld ticks in %.2f s (%.0f ticks/s)%s\n",
               static_cast<long long>(C.Backend.Ticks()), Seconds,
               Seconds > 0 ? C.Backend.Ticks() / Seconds : 0.0, written.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened, so that nothing opened takes the place of
  // standard output or error.
  const unsigned closedAtStart = TakeStandardStreams();
  std::string error;
  const auto options = ParseCaptureOptions(argc, argv, error);
  if (!options) return BadCommandLine(error);
  if (options->Help) return SayAsked(CaptureHelp());
  if (options->Version) return SayAsked(VersionText("orb-capture"));
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error
#endif
  CatchStopSignals();

  // Outputs are resolved and opened before moving to the data directory,
  // so that their paths mean what they say on the command line.
  TOutputs outputs;
  outputs.Raw.Path = options->RawPath;
  outputs.Wav.Path = options->WavPath;
  outputs.Video.Path = options->VideoPath;
  if (const int refused = ResolveOutputs(outputs, closedAtStart); refused != 0) return refused;
  TCapture capture(*options, outputs);
  const int failed = !MayReplaceFiles(outputs, options->Overwrite) ? 1 : OpenOutputs(capture);
  if (failed != 0 || StopSignal() != 0) {
    AbandonOutputs(capture);
    return StopSignal() != 0 ? StoppedExitCode(StopSignal()) : failed;
  }
  if (!EnterDataDir(options->Dir.empty() ? std::nullopt : std::optional(options->Dir), error)) {
    AbandonOutputs(capture);
    Say(error);
    return 1;
  }

  TProgress progress(LastRecordedTick(*options) + (capture.Timed() ? 1 : 0));
  const auto start = std::chrono::steady_clock::now();
  RunShow(capture, progress);
  const bool finished = !capture.Stopped() && FinishOutputs(capture);
  progress.Finish();
  if (!finished) {
    AbandonOutputs(capture);
    if (StopSignal() != 0) return StoppedExitCode(StopSignal());
    Say(capture.ClosingFailure.empty() ? capture.Problem : NoEndMessage(capture.ClosingFailure));
    return 1;
  }
  // A sound asked for that no music made is not what was asked for.
  const bool silent = capture.Timed() && !MidasPlayedOffline();
  ReportSummary(capture, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                silent);
  return silent ? 1 : capture.ShowExitCode;
}
