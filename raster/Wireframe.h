// Both objects drawn as meshes of glowing lines, then turned by their spins.
#pragma once
#include "fastdib/FastDIB.h"

// Projects MorphB and MorphA, draws nine lines per cell (and the cross-links
// while CrossLinks is set) into Target, then adds Spins to Angles.
void DrawWireframes(TFastDIB& Target);
