// The show on the user's display, as the programs for it play it: once, in
// a window of its own with its music, or over and over as a screen saver
// plays it.
#pragma once
#include "platform/vcl/Live.h"

struct TLiveShow {
  TLiveDisplay Display;
  bool Music = true;
  // At the closing picture's end the show starts again from its first tick,
  // each time from the state the program started with, until it is asked
  // to end.
  bool Repeat = false;
};

// Opens the display, finds the data and plays; what main returns. What
// fails is said in one line (or in a box where there is no console).
int PlayLiveShow(TLiveShow Show);
