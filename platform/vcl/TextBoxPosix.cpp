/*
 * Writes Text unchanged to a standard stream; title and owner go unused.
 */
#include <cstdio>

#include "platform/vcl/TextBox.h"

void ShowTextBox(TTextBoxKind Kind, const std::string&, const std::string& Text,
                 unsigned long) {
  std::fputs(Text.c_str(), Kind == TTextBoxKind::Error ? stderr : stdout);
}
