#include <windows.h>

#include "platform/os/WideText.h"
#include "platform/vcl/TextBox.h"

void ShowTextBox(TTextBoxKind Kind, const std::string& Title, const std::string& Text) {
  const UINT icon = Kind == TTextBoxKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, Widen(Text, kAnsiCodePage).c_str(), Widen(Title, kAnsiCodePage).c_str(),
              MB_OK | icon | MB_SETFOREGROUND);
}
