#include "platform/os/QuoteArgument.h"

void AppendQuotedArgument(std::wstring& Line, const std::wstring& Arg) {
  if (!Line.empty()) Line += L' ';
  if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    Line += Arg;
    return;
  }
  Line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < Arg.size() && Arg[i] == L'\\') ++i, ++slashes;
    if (i == Arg.size()) {  // doubled before the closing quote
      Line.append(slashes * 2, L'\\');
      break;
    }
    // Before a quote doubled, and the quote escaped; elsewhere as they are.
    Line.append(Arg[i] == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    Line += Arg[i];
  }
  Line += L'"';
}
