// The music calls of one whole run of the show with a good module, as the
// music layer's call log records them: started, then stopped in order.
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string> kShowMusicCalls = {
    "MIDASstartup() = 1",
    "MIDASinit() = 1",
    "MIDASstartBackgroundPlay(0) = 1",
    "MIDASloadModule(\"orbtune.xm\") = 1",
    "MIDASplayModule(1, 1) = 2",
    "MIDASstopModule(2) = 1",
    "MIDASfreeModule(1) = 1",
    "MIDASstopBackgroundPlay() = 1",
    "MIDASclose() = 1",
};
