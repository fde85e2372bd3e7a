// A music layer that plays nothing: every call succeeds and no handle is
// ever made.
#include "midas/Midas.h"

MIDASBOOL MIDASstartup() { return 1; }
MIDASBOOL MIDASinit() { return 1; }
MIDASBOOL MIDASstartBackgroundPlay(std::uint32_t) { return 1; }
MIDASmodule MIDASloadModule(const char*) { return 0; }
MIDASmodulePlayHandle MIDASplayModule(MIDASmodule, MIDASBOOL) { return 0; }
MIDASBOOL MIDASstopModule(MIDASmodulePlayHandle) { return 1; }
MIDASBOOL MIDASfreeModule(MIDASmodule) { return 1; }
MIDASBOOL MIDASstopBackgroundPlay() { return 1; }
MIDASBOOL MIDASclose() { return 1; }
