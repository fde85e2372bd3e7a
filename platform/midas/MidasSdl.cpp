#include "platform/midas/MidasSdl.h"

#include <SDL.h>

#include <string>

#include "platform/midas/AlsaNoise.h"
#include "platform/midas/MidasOutput.h"
#include "platform/os/Notice.h"

namespace {
struct TSdlAudio {
  bool Subsystem = false;
  SDL_AudioDeviceID Device = 0;
  void (*Feed)(std::int16_t*, std::size_t) = nullptr;
};

TSdlAudio& Audio() {
  static TSdlAudio audio;
  return audio;
}

void FeedDevice(void*, Uint8* Stream, int Length) {
  const std::size_t frames =
      static_cast<std::size_t>(Length) / (kMusicChannels * sizeof(std::int16_t));
  Audio().Feed(reinterpret_cast<std::int16_t*>(Stream), frames);
}

// Without a device the show goes on silent; the one line says why.
bool NoSound() {
  SayNotice(std::string("no sound: ") + SDL_GetError());
  return false;
}

bool Open(void (*Feed)(std::int16_t*, std::size_t), std::size_t BufferFrames) {
  TSdlAudio& a = Audio();
  // The sound library's own noise on a machine without a card gives way to
  // that one line.
  QuietAlsa(true);
  SDL_SetMainReady();  // the program's own main, not SDL's, starts it
  if (!a.Subsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    QuietAlsa(false);
    return NoSound();
  }
  a.Subsystem = true;
  a.Feed = Feed;
  SDL_AudioSpec want{};
  want.freq = kMusicRate;
  want.format = AUDIO_S16SYS;
  want.channels = kMusicChannels;
  want.samples = static_cast<Uint16>(BufferFrames);
  want.callback = FeedDevice;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes.
  a.Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  QuietAlsa(false);
  return a.Device != 0 || NoSound();
}

void Resume() { SDL_PauseAudioDevice(Audio().Device, 0); }
void Lock() { SDL_LockAudioDevice(Audio().Device); }
void Unlock() { SDL_UnlockAudioDevice(Audio().Device); }

void Close() {
  TSdlAudio& a = Audio();
  if (a.Device != 0) SDL_CloseAudioDevice(a.Device);  // waits for the thread
  a.Device = 0;
}

void Quit() {
  TSdlAudio& a = Audio();
  if (a.Subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  a.Subsystem = false;
}
}  // namespace

const TMidasDevice kSdlMidasDevice = {Open, Resume, Lock, Unlock, Close, Quit};
