/*
 * Does nothing, so shared code can call both functions on either system.
 */
#include "platform/os/EndSignals.h"

void HoldEndSignals(bool) {}
void TakeHangUp(bool) {}
