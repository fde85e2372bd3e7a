#include <windows.h>

#include "platform/vcl/LiveDriver.h"

// Windows always has its desktop.
bool ChooseDisplay(std::string&, std::string&) { return true; }

bool ForeignWindowExists(unsigned long Id) {
  return IsWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(Id))) != 0;
}
