// The module-music calls on libopenmpt and the installed sound device. The
// device thread renders the playing module straight into each buffer it
// asks for; the calls change what plays only while holding the device lock,
// and the device is closed (its thread ended) before anything it reads is
// freed.
#include <algorithm>
#include <utility>

#include "platform/midas/Midas.h"
#include "platform/midas/MidasDevice.h"
#include "platform/midas/MidasOutput.h"
#include "platform/midas/ModuleFile.h"
#include "platform/midas/ModuleRender.h"
#include "platform/os/Notice.h"

namespace {
// About 43 ms a buffer: the device's thread wakes a quarter as often as at
// 10 ms, and a show that takes no input has no use for a shorter delay. The
// sound is the same whatever the buffer: the module is rendered from one
// position on, however the reads are cut.
constexpr std::size_t kDeviceBufferFrames = 2048;

// Offline, a module is decoded only once its sound is first pulled: setting
// up the decoder costs more than a capture without sound takes to run.
// Until then its file's bytes wait here, judged by their header.
struct TLoadedModule {
  MIDASmodule Handle;
  openmpt_module* Module;
  std::vector<std::uint8_t> Bytes;  // while Module is still to be made
  std::string FileName;             // for what is said if it cannot be
};

struct TMusicLayer {
  TMidasOutput Output = TMidasOutput::Device;
  const TMidasDevice* Kind = nullptr;  // installed
  const TMidasDevice* Device = nullptr;  // open
  bool Used = false;  // a device was opened since MIDASclose
  std::vector<TLoadedModule> Modules;
  std::uint32_t NextHandle = 1;
  std::function<void()> StopHook;
  std::vector<std::string> CallLog;
  // Read by the device thread; written only under the device lock.
  openmpt_module* Playing = nullptr;
  MIDASmodulePlayHandle PlayHandle = 0;
  // Offline: the module to play from its start at the next render, not yet
  // decoded, and whether it loops.
  MIDASmodule Pending = 0;
  bool PendingLoop = false;
  bool PlayedOffline = false;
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
  if (l.Device != nullptr) l.Device->Lock();
  Change(l);
  if (l.Device != nullptr) l.Device->Unlock();
}

void FeedDevice(std::int16_t* Out, std::size_t Frames) {
  TMusicLayer& l = Layer();
  RenderModule(l.Playing, Out, Frames);
  if (l.Tap) l.Tap(Out, Frames);
}


void OpenDevice(TMusicLayer& l) {
  if (l.Kind == nullptr) return;  // no device: play nothing
  l.Used = true;
  if (l.Kind->Open(FeedDevice, kDeviceBufferFrames)) l.Device = l.Kind;
}

void CloseDevice(TMusicLayer& l) {
  if (l.Device != nullptr) l.Device->Close();  // waits for the thread
  l.Device = nullptr;
  l.Playing = nullptr;
  l.PlayHandle = 0;
  l.Pending = 0;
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

// The bytes of a module in the file that the player can take, judged by
// its completeness and its header; false with the reason in Why.
bool ReadPlayableModule(const char* FileName, std::vector<std::uint8_t>& Bytes,
                        std::string& Why) {
  if (!ReadModuleFile(FileName, Bytes, Why)) return false;
  if (!ExtendedModuleComplete(Bytes)) return Why = "not a complete Extended Module", false;
  if (!ModuleLooksPlayable(Bytes)) return Why = "not a module the player can read", false;
  return true;
}

// Said once, in one line; the show plays on without music.
void SayCannotPlay(const std::string& FileName, const std::string& Why) {
  SayNotice("cannot play \"" + FileName + "\": " + Why);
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
  if (l.Output == TMidasOutput::Device && l.Device == nullptr) OpenDevice(l);
  return Logged("MIDASinit()", 1);
}

MIDASBOOL MIDASstartBackgroundPlay(std::uint32_t pollRate) {
  TMusicLayer& l = Layer();
  if (l.Device != nullptr) l.Device->Resume();
  return Logged("MIDASstartBackgroundPlay(" + std::to_string(pollRate) + ")", 1);
}

MIDASmodule MIDASloadModule(const char* fileName) {
  std::string call = "MIDASloadModule(";
  if (fileName != nullptr)
    call.append("\"").append(fileName).append("\"");
  else
    call.append("null");
  call.append(")");
  TMusicLayer& l = Layer();
  std::vector<std::uint8_t> bytes;
  std::string why;
  openmpt_module* module = nullptr;
  bool playable = ReadPlayableModule(fileName, bytes, why);
  // Offline the decoder is made when the sound is first pulled; a device
  // plays at once.
  if (playable && l.Output != TMidasOutput::Offline) {
    module = OpenModule(bytes);
    playable = module != nullptr;
    if (!playable) why = "not a module the player can read";
    bytes.clear();
  }
  if (!playable) {
    SayCannotPlay(fileName != nullptr ? fileName : "", why);
    return Logged(call, MIDASmodule{0});
  }
  const MIDASmodule handle = NewHandle();
  l.Modules.push_back({handle, module, std::move(bytes), fileName});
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
    l.Pending = loaded->Module == nullptr ? module : 0;
    l.PendingLoop = loopSong != 0;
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
      x.Pending = 0;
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
    if (l.Playing == m && (m != nullptr || l.Pending == module)) {
      l.Playing = nullptr;
      l.PlayHandle = 0;
      l.Pending = 0;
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
  if (l.Used && l.Kind != nullptr) l.Kind->Quit();
  l.Used = false;
  l.StopHook = nullptr;
  l.NextHandle = 1;  // a new session numbers its handles afresh
  return Logged("MIDASclose()", 1);
}

void SetMidasOutput(TMidasOutput Output) { Layer().Output = Output; }

void MidasRenderOffline(std::int16_t* Out, std::size_t Frames) {
  TMusicLayer& l = Layer();
  if (l.Output == TMidasOutput::Offline && l.Pending != 0) {
    TLoadedModule* loaded = FindModule(std::exchange(l.Pending, 0));
    if (loaded != nullptr && loaded->Module == nullptr) {
      loaded->Module = OpenModule(loaded->Bytes);
      loaded->Bytes = {};
      if (loaded->Module == nullptr) SayCannotPlay(loaded->FileName, "not a module the player can read");
      StartModule(loaded->Module, l.PendingLoop);
    }
    l.Playing = loaded != nullptr ? loaded->Module : nullptr;
  }
  openmpt_module* playing = l.Output == TMidasOutput::Offline ? l.Playing : nullptr;
  if (playing != nullptr) l.PlayedOffline = true;
  RenderModule(playing, Out, Frames);
}

bool MidasPlayedOffline() { return Layer().PlayedOffline; }

void SetMidasStopHook(std::function<void()> Hook) { Layer().StopHook = std::move(Hook); }

void SetMidasDeviceTap(TMidasTap Tap) {
  WithDeviceLocked([&](TMusicLayer& l) { l.Tap = std::move(Tap); });
}

bool MidasDeviceOpen() { return Layer().Device != nullptr; }

void SetMidasDevice(const TMidasDevice* Device) { Layer().Kind = Device; }

const std::vector<std::string>& MidasCallLog() { return Layer().CallLog; }
void ClearMidasCallLog() { Layer().CallLog.clear(); }
