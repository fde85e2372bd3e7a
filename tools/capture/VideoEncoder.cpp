#include "tools/capture/VideoEncoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "tools/capture/Rgb24.h"
#include "platform/midas/MidasOutput.h"
#include "shell/Schedule.h"
#include "platform/os/LittleEndian.h"

namespace {
constexpr const char* kEncoder = "ffmpeg";
// Frames held back while ffmpeg is busy, and sound bytes (about 10 s). The
// frames also give the sound its lead: ffmpeg opens the sound input only
// after the picture one, and waits there for a whole packet of sound.
constexpr std::size_t kVideoBacklogFrames = 16;
constexpr std::size_t kSoundBacklogBytes = std::size_t{2} << 20;
}  // namespace

bool ChooseVideoContainer(const TOutputFile& Out, TVideoContainer& Container,
                          std::string& Error) {
  const std::string& path = Out.Path();
  const auto dot = path.rfind('.');
  std::string extension = dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos
                              ? ""
                              : path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4") {
    Container = TVideoContainer::Mp4;
  } else if (extension == ".mkv" || Out.IsStream()) {
    Container = TVideoContainer::Matroska;
  } else {
    Error = "--video \"" + path + "\": the name must end in .mp4 or .mkv";
    return false;
  }
  return true;
}

int TVideoSettings::TicksPerFrame() const { return kTicksPerSecond / FramesPerSecondOrDefault(); }

bool TVideoEncoder::Start(TOutputFile& Out, TVideoContainer Container,
                          const TVideoSettings& Settings, int Width, int Height,
                          std::int64_t FirstTick, std::string& Error) {
  frameBytes_ = static_cast<std::size_t>(Width) * Height * 3;
  ticksPerFrame_ = Settings.TicksPerFrame();
  firstTick_ = FirstTick;
  outFd_ = Out.Fd();
  sizeAtStart_ = FileSize(outFd_);
  video_ = TPipeRing((kVideoBacklogFrames + 1) * frameBytes_);
  sound_ = TPipeRing(kSoundBacklogBytes + kSoundBacklogBytes / 4);
  path_ = Out.Path();
  const bool stream = Out.IsStream();

  const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  const std::string rate = std::to_string(Settings.FramesPerSecondOrDefault());
  const std::string videoIn = "pipe:" + std::to_string(kVideoFdInChild);
  const std::string soundIn = "pipe:" + std::to_string(kSoundFdInChild);
  const std::string sampleRate = std::to_string(kMusicRate);
  const std::string channels = std::to_string(kMusicChannels);
  const int scale = Settings.ScaleOrDefault();
  std::vector<std::string> args = {
      kEncoder, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // Both inputs are fully described, so no probing: a probe of one
      // pipe could wait for data that only comes once the other is read.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
      "-framerate", rate, "-i", videoIn,
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "s16le", "-ar", sampleRate, "-ac", channels, "-i", soundIn,
      "-map", "0:v:0", "-map", "1:a:0"};
  auto add = [&args](std::initializer_list<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  // Whole-number nearest-neighbour scaling: exact blocks.
  if (scale > 1)
    add({"-vf", "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) +
                    ":flags=neighbor"});
  const std::string crf = std::to_string(Settings.CrfOrDefault());
  if (Settings.Lossless)
    add({"-c:v", "libx264rgb", "-preset", Settings.PresetOrDefault(), "-crf", crf,
         "-pix_fmt", "rgb24"});
  else
    add({"-c:v", "libx264", "-profile:v", "high", "-preset", Settings.PresetOrDefault(),
         "-crf", crf, "-x264-params", Settings.Profile().X264Params, "-pix_fmt", "yuv420p",
         // ffmpeg's conversion is BT.601 in limited range; said in the
         // stream, so that players do not guess HD's matrix for 960 lines.
         "-color_range", "tv", "-colorspace", "smpte170m", "-color_primaries", "smpte170m",
         "-color_trc", "smpte170m"});
  add({"-r", rate});
  if (!Settings.Lossless)
    add({"-c:a", "aac", "-b:a", "192k"});
  else if (Container == TVideoContainer::Matroska)
    add({"-c:a", "flac"});
  else
    add({"-c:a", "alac"});  // FLAC in MP4 is still experimental in ffmpeg
  add({"-ar", sampleRate, "-ac", channels});
  // A fragmented MP4's index waits for the first fragment, so that it can
  // say where the pictures and the sound begin: the B-frames' delay and the
  // AAC encoder's lead-in, which would otherwise put them out of step.
  if (Container == TVideoContainer::Mp4)
    add({"-movflags",
         stream ? "+frag_keyframe+empty_moov+delay_moov+default_base_moof" : "+faststart", "-f",
         "mp4"});
  else
    add({"-f", "matroska"});
  // "file:" keeps a file's name a plain name; a stream is ffmpeg's standard
  // output.
  args.push_back(stream ? "pipe:1" : FileArgument(Out));
  return Launch(Out, args, Error);
}

bool TVideoEncoder::WriteFrame(const std::uint32_t* Pixels, std::int64_t Tick) {
  if (process_ == nullptr || broken_) return false;
  if ((Tick - firstTick_) % ticksPerFrame_ != 0) return true;
  // Room for one more frame first; frames fill the ring in whole slots, so
  // the head has a frame's room without a break.
  if (!Pump(video_.Room() >= frameBytes_ ? SIZE_MAX : kVideoBacklogFrames * frameBytes_,
            SIZE_MAX))
    return false;
  std::size_t room = 0;
  std::uint8_t* out = video_.Head(room);
  PackRgb24(Pixels, frameBytes_ / 3, out);
  video_.Filled(frameBytes_);
  ++frames_;
  return Pump(SIZE_MAX, SIZE_MAX);
}

bool TVideoEncoder::WriteSound(const std::int16_t* Samples, std::size_t Frames) {
  if (process_ == nullptr || broken_) return false;
  std::size_t values = Frames * kMusicChannels;
  if (!Pump(SIZE_MAX, sound_.Room() >= values * 2 ? SIZE_MAX : kSoundBacklogBytes))
    return false;
  while (values > 0) {  // little-endian whatever the host, in up to two runs
    std::size_t room = 0;
    std::uint8_t* out = sound_.Head(room);
    const std::size_t n = std::min(values, room / 2);
    for (std::size_t k = 0; k < n; ++k) PutLe16(out + 2 * k, static_cast<std::uint16_t>(Samples[k]));
    sound_.Filled(2 * n);
    Samples += n;
    values -= n;
  }
  return Pump(SIZE_MAX, SIZE_MAX);
}

void TVideoEncoder::CountBytes() {
  const std::int64_t size = FileSize(outFd_);
  bytes_ = size >= 0 && sizeAtStart_ >= 0 ? size - sizeAtStart_ : -1;
}
