/*
 * Shows the text in a modal message box, converted to wide characters.
 */
#include <windows.h>

#include "platform/os/WideText.h"
#include "platform/vcl/TextBox.h"

void ShowTextBox(TTextBoxKind Kind, const std::string& Title, const std::string& Text,
                 unsigned long Owner) {
  const UINT icon = Kind == TTextBoxKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
  HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Owner));
  // MessageBoxW fails on a stale owner handle and would show nothing; as null it also selects
  // MB_SETFOREGROUND below.
  if (owner != nullptr && IsWindow(owner) == FALSE) owner = nullptr;
  MessageBoxW(owner, Widen(Text, kAnsiCodePage).c_str(), Widen(Title, kAnsiCodePage).c_str(),
              MB_OK | icon | (owner == nullptr ? MB_SETFOREGROUND : 0));
}
