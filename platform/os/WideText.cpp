/*
 * Converts text between a code page and UTF-16 with two calls each way: the first, given no
 * buffer, returns the length, and the second fills a string of that length.
 */
#include "platform/os/WideText.h"

#include <windows.h>

std::wstring Widen(const std::string& Text, unsigned CodePage) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (Text.empty()) return {};
  // With the length passed explicitly, no terminator is counted and embedded nulls are converted
  // as well.
  const int n =
      MultiByteToWideChar(CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CodePage, 0, Text.data(), static_cast<int>(Text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& Text, unsigned CodePage) {
  if (Text.empty()) return {};
  const int n = WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()), narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}
