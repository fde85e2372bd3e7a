/*
 * Both answers are fixed, so the order of calls does not matter.
 */
#include "platform/os/Console.h"

bool ReachConsole() { return true; }
bool HasConsole() { return true; }
