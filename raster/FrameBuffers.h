// The two 640 by 480 8-bit frame buffers: the frame being composed and shown,
// and the scratch buffer of the trail. Made at start-up, never released.
#pragma once
#include "platform/fastdib/FastDIB.h"

constexpr int kFrameWidth = 640;   // pixels
constexpr int kFrameHeight = 480;  // pixels
constexpr int kFrameBits = 8;      // bits per pixel: colour-table indices

extern TFastDIB* ScreenDIB;
extern TFastDIB* TrailDIB;
