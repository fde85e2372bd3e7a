// Windows hands a program one command line, which its C runtime splits into
// arguments again: each argument goes in so that it comes out as it was.
#pragma once
#include <string>

// Appends Arg to Line (after a space if Line is not empty), quoted where
// the runtime's rules need it: spaces, tabs, quotes, and the backslashes
// before a quote.
void AppendQuotedArgument(std::wstring& Line, const std::wstring& Arg);
