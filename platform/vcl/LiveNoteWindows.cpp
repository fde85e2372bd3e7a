/*
 * Shows a modal information box, which still appears when its owner is gone.
 */
#include <windows.h>

#include "platform/os/WideText.h"
#include "platform/vcl/LiveNote.h"

void ShowNoteBox(unsigned long Owner, const std::string& Title, const std::string& Text) {
  HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Owner));
  // Given a dead owner, MessageBoxW would fail and show nothing.
  if (owner != nullptr && IsWindow(owner) == FALSE) owner = nullptr;
  MessageBoxW(owner, Widen(Text, kAnsiCodePage).c_str(), Widen(Title, kAnsiCodePage).c_str(),
              MB_OK | MB_ICONINFORMATION | (owner == nullptr ? MB_SETFOREGROUND : 0));
}
