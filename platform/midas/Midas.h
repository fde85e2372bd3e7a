// The module-music calls the show makes. Every argument and result is a
// 32-bit value; a handle of 0 means "none" and every call accepts it.
#pragma once
#include <cstdint>

using MIDASmodule = std::uint32_t;
using MIDASmodulePlayHandle = std::uint32_t;
using MIDASBOOL = std::int32_t;

MIDASBOOL MIDASstartup();
MIDASBOOL MIDASinit();
MIDASBOOL MIDASstartBackgroundPlay(std::uint32_t pollRate);
MIDASmodule MIDASloadModule(const char* fileName);
MIDASmodulePlayHandle MIDASplayModule(MIDASmodule module, MIDASBOOL loopSong);
MIDASBOOL MIDASstopModule(MIDASmodulePlayHandle playHandle);
MIDASBOOL MIDASfreeModule(MIDASmodule module);
MIDASBOOL MIDASstopBackgroundPlay();
MIDASBOOL MIDASclose();
