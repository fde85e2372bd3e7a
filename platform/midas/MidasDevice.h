// The sound device the music layer plays through when its output is the
// device: a program that has one installs it (MidasSdl.h); without one that
// output plays nothing, as when no device can be opened. Kept apart so that
// a program that only renders offline needs no sound library.
#pragma once
#include <cstddef>
#include <cstdint>

struct TMidasDevice {
  // Opens a device of 48 kHz stereo 16-bit frames in buffers of about
  // BufferFrames, paused, that Feed fills from the device's own thread.
  // False: no device.
  bool (*Open)(void (*Feed)(std::int16_t* Samples, std::size_t Frames), std::size_t BufferFrames);
  void (*Resume)();
  // While locked, Feed is not running and does not start.
  void (*Lock)();
  void (*Unlock)();
  // Closes the device: its thread has ended when this returns.
  void (*Close)();
  // Lets go of the sound system as a whole, at MIDASclose.
  void (*Quit)();
};

// Takes effect at the next MIDASinit.
void SetMidasDevice(const TMidasDevice* Device);
