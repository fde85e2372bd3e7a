/*
 * Both pointers are null until start-up gives them their buffers.
 */
#include "raster/FrameBuffers.h"

TFastDIB* ScreenDIB = nullptr;
TFastDIB* TrailDIB = nullptr;
