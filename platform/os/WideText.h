// Windows' own calls take UTF-16; the program's narrow strings are in the
// system's ANSI code page (as its arguments and the C library's names are)
// or UTF-8 (for programs, such as ffmpeg, that take their arguments so).
#pragma once
#include <string>

constexpr unsigned kAnsiCodePage = 0;  // CP_ACP
constexpr unsigned kUtf8CodePage = 65001;  // CP_UTF8

std::wstring Widen(const std::string& Text, unsigned CodePage);
std::string Narrow(const std::wstring& Text, unsigned CodePage);
