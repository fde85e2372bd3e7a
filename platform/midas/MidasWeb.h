// The web page's sound output for the music layer (an emscripten build):
// the AudioContext the page hands over as Module.audioContext once it plays.
// A page without one runs the show silent, as a machine without a card.
#pragma once
#include "platform/midas/MidasDevice.h"

extern const TMidasDevice kWebMidasDevice;
