#include "platform/vcl/LiveDriver.h"

// Windows always has its desktop.
bool ChooseDisplay(std::string&, std::string&) { return true; }
