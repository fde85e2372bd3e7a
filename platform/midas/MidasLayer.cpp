// The module-music calls on libopenmpt and an SDL2 audio device. The device
// thread renders the playing module straight into each buffer it asks for;
// the calls change what plays only while holding the device lock, and the
// device is closed (its thread ended) before anything it reads is freed.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "midas/AlsaNoise.h"
#include "midas/Midas.h"
#include "midas/MidasOutput.h"
#include "midas/ModuleFile.h"
#include "midas/ModuleRender.h"
#include "win32/ProgramName.h"

namespace {
// About 10 ms a buffer: the music starts at once and a stop is quick.
constexpr Uint16 kDeviceBufferFrames = 512;

struct TLoadedModule {
  MIDASmodule Handle;
  openmpt_module* Module;
};

struct TMusicLayer {
  TMidasOutput Output = TMidasOutput::Device;
  bool AudioSubsystem = false;
  SDL_AudioDeviceID Device = 0;
  std::vector<TLoadedModule> Modules;
  std::uint32_t NextHandle = 1;
  std::function<void()> StopHook;
  std::vector<std::string> CallLog;
  // Read by the device thread; written only under the device lock.
  openmpt_module* Playing = nullptr;
  MIDASmodulePlayHandle PlayHandle = 0;
  TMidasTap Tap;
};

TMusicLayer& Layer() {
  static TMusicLayer layer;
  return layer;
}

// Runs Change with the device thread held off, if there is one.
template <class F>
void WithDeviceLocked(F&& Change) {
  TMusicLayer& l = Layer();
  if (l.Device != 0) SDL_LockAudioDevice(l.Device);
  Change(l);
  if (l.Device != 0) SDL_UnlockAudioDevice(l.Device);
}

void FeedDevice(void*, Uint8* Stream, int Length) {
  TMusicLayer& l = Layer();
  auto* out = reinterpret_cast<std::int16_t*>(Stream);
  const std::size_t frames =
      static_cast<std::size_t>(Length) / (kMusicChannels * sizeof(std::int16_t));
  RenderModule(l.Playing, out, frames);
  if (l.Tap) l.Tap(out, frames);
}

// Without a device the show goes on silent; the one line says why.
void SayNoSound() { std::fprintf(stderr, "%s: no sound: %s\n", ProgramName(), SDL_GetError()); }

void OpenDevice(TMusicLayer& l) {
  QuietAlsa(true);
  SDL_SetMainReady();  // the program's own main, not SDL's, starts it
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    QuietAlsa(false);
    SayNoSound();
    return;
  }
  l.AudioSubsystem = true;
  SDL_AudioSpec want{};
  want.freq = kMusicRate;
  want.format = AUDIO_S16SYS;
  want.channels = kMusicChannels;
  want.samples = kDeviceBufferFrames;
  want.callback = FeedDevice;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes.
  l.Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  QuietAlsa(false);
  if (l.Device == 0) SayNoSound();
}

void CloseDevice(TMusicLayer& l) {
  if (l.Device != 0) SDL_CloseAudioDevice(l.Device);  // waits for the thread
  l.Device = 0;
  l.Playing = nullptr;
  l.PlayHandle = 0;
}

TLoadedModule* FindModule(MIDASmodule Handle) {
  auto& m = Layer().Modules;
  const auto it = std::find_if(m.begin(), m.end(),
                               [&](const TLoadedModule& x) { return x.Handle == Handle; });
  return Handle != 0 && it != m.end() ? &*it : nullptr;
}

std::uint32_t NewHandle() {
  TMusicLayer& l = Layer();
  const std::uint32_t h = l.NextHandle++;
  if (l.NextHandle == 0) l.NextHandle = 1;
  return h;
}

// A decoder for the module in the file, or null with the reason in Why.
openmpt_module* OpenModuleFile(const char* FileName, std::string& Why) {
  std::vector<std::uint8_t> bytes;
  if (!ReadModuleFile(FileName, bytes, Why)) return nullptr;
  if (!ExtendedModuleComplete(bytes)) return Why = "not a complete Extended Module", nullptr;
  openmpt_module* module = OpenModule(bytes);
  if (module == nullptr) Why = "not a module the player can read";
  return module;
}

template <class T>
T Logged(std::string Call, T Result) {
  Layer().CallLog.push_back(std::move(Call) + " = " + std::to_string(Result));
  return Result;
}
}  // namespace

MIDASBOOL MIDASstartup() { return Logged("MIDASstartup()", 1); }

MIDASBOOL MIDASinit() {
  TMusicLayer& l = Layer();
  if (l.Output == TMidasOutput::Device && l.Device == 0) OpenDevice(l);
  return Logged("MIDASinit()", 1);
}

MIDASBOOL MIDASstartBackgroundPlay(std::uint32_t pollRate) {
  TMusicLayer& l = Layer();
  if (l.Device != 0) SDL_PauseAudioDevice(l.Device, 0);
  return Logged("MIDASstartBackgroundPlay(" + std::to_string(pollRate) + ")", 1);
}

MIDASmodule MIDASloadModule(const char* fileName) {
  const std::string call =
      "MIDASloadModule(" + (fileName ? "\"" + std::string(fileName) + "\"" : "null") + ")";
  std::string why;
  openmpt_module* module = OpenModuleFile(fileName, why);
  if (module == nullptr) {
    // Said once, in one line; the show plays on without music.
    std::fprintf(stderr, "%s: cannot play \"%s\": %s\n", ProgramName(),
                 fileName != nullptr ? fileName : "", why.c_str());
    return Logged(call, MIDASmodule{0});
  }
  const MIDASmodule handle = NewHandle();
  Layer().Modules.push_back({handle, module});
  return Logged(call, handle);
}

MIDASmodulePlayHandle MIDASplayModule(MIDASmodule module, MIDASBOOL loopSong) {
  const std::string call =
      "MIDASplayModule(" + std::to_string(module) + ", " + std::to_string(loopSong) + ")";
  TLoadedModule* loaded = FindModule(module);
  if (loaded == nullptr) return Logged(call, MIDASmodulePlayHandle{0});
  const MIDASmodulePlayHandle handle = NewHandle();
  WithDeviceLocked([&](TMusicLayer& l) {
    StartModule(loaded->Module, loopSong != 0);
    l.Playing = loaded->Module;
    l.PlayHandle = handle;
  });
  return Logged(call, handle);
}

MIDASBOOL MIDASstopModule(MIDASmodulePlayHandle playHandle) {
  TMusicLayer& l = Layer();
  if (l.StopHook) std::exchange(l.StopHook, nullptr)();
  MIDASBOOL stopped = 0;
  if (playHandle != 0 && playHandle == l.PlayHandle) {
    WithDeviceLocked([](TMusicLayer& x) {
      x.Playing = nullptr;
      x.PlayHandle = 0;
    });
    stopped = 1;
  }
  return Logged("MIDASstopModule(" + std::to_string(playHandle) + ")", stopped);
}

MIDASBOOL MIDASfreeModule(MIDASmodule module) {
  const std::string call = "MIDASfreeModule(" + std::to_string(module) + ")";
  TLoadedModule* loaded = FindModule(module);
  if (loaded == nullptr) return Logged(call, 0);
  openmpt_module* m = loaded->Module;
  WithDeviceLocked([&](TMusicLayer& l) {
    if (l.Playing == m) {
      l.Playing = nullptr;
      l.PlayHandle = 0;
    }
  });
  CloseModule(m);
  auto& all = Layer().Modules;
  all.erase(all.begin() + (loaded - all.data()));
  return Logged(call, 1);
}

MIDASBOOL MIDASstopBackgroundPlay() {
  CloseDevice(Layer());
  return Logged("MIDASstopBackgroundPlay()", 1);
}

MIDASBOOL MIDASclose() {
  TMusicLayer& l = Layer();
  CloseDevice(l);
  for (const TLoadedModule& m : l.Modules) CloseModule(m.Module);
  l.Modules.clear();
  if (l.AudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  l.AudioSubsystem = false;
  l.StopHook = nullptr;
  l.NextHandle = 1;  // a new session numbers its handles afresh
  return Logged("MIDASclose()", 1);
}

void SetMidasOutput(TMidasOutput Output) { Layer().Output = Output; }

void MidasRenderOffline(std::int16_t* Out, std::size_t Frames) {
  const TMusicLayer& l = Layer();
  RenderModule(l.Output == TMidasOutput::Offline ? l.Playing : nullptr, Out, Frames);
}

void SetMidasStopHook(std::function<void()> Hook) { Layer().StopHook = std::move(Hook); }

void SetMidasDeviceTap(TMidasTap Tap) {
  WithDeviceLocked([&](TMusicLayer& l) { l.Tap = std::move(Tap); });
}

bool MidasDeviceOpen() { return Layer().Device != 0; }

const std::vector<std::string>& MidasCallLog() { return Layer().CallLog; }
void ClearMidasCallLog() { Layer().CallLog.clear(); }
