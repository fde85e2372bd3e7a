// The SDL2 audio device for the music layer.
#pragma once
#include "platform/midas/MidasDevice.h"

extern const TMidasDevice kSdlMidasDevice;
