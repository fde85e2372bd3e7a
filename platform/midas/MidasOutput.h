// Our own controls of the music layer, beyond the calls the show makes:
// where the sound goes, offline rendering for the capture tool, and what the
// tests watch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every sound the layer makes: 48 kHz, stereo, signed 16-bit, interleaved.
constexpr int kMusicRate = 48000;
constexpr int kMusicChannels = 2;

enum class TMidasOutput {
  Device,   // a sound device, fed from its own thread (the default)
  Offline,  // no device is opened; MidasRenderOffline pulls the sound
};

// Takes effect at the next MIDASinit.
void SetMidasOutput(TMidasOutput Output);

// Offline only: the next Frames sample frames of what is playing (silence
// when nothing is), on the calling thread. Out holds Frames * 2 values.
void MidasRenderOffline(std::int16_t* Out, std::size_t Frames);
// Offline only: whether any of those renders had a module playing.
bool MidasPlayedOffline();

// Runs once when the stop sequence begins, before the music stops, so that
// an offline renderer can take the sound up to that moment.
void SetMidasStopHook(std::function<void()> Hook);

// Device only: sees every buffer handed to the device, on the device's
// thread, after it has been filled.
using TMidasTap = std::function<void(const std::int16_t* Samples, std::size_t Frames)>;
void SetMidasDeviceTap(TMidasTap Tap);

// Whether a sound device is open and fed.
bool MidasDeviceOpen();

// The calls made, one line each, e.g. "MIDASplayModule(1, 1) = 2".
const std::vector<std::string>& MidasCallLog();
void ClearMidasCallLog();
