// The SDL2 audio device for the music layer.
#pragma once
#include "midas/MidasDevice.h"

extern const TMidasDevice kSdlMidasDevice;
