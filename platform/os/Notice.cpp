/*
 * Prints a notice to standard error or passes it to the one stored sink; setting an empty sink
 * drops notices again.
 */
#include "platform/os/Notice.h"

#include <cstdio>

#include "platform/os/Console.h"
#include "platform/os/ProgramName.h"

namespace {
TNoticeSink& Sink() {
  static TNoticeSink sink;
  return sink;
}
}  // namespace

void SayNotice(const std::string& Text) {
  if (HasConsole()) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), Text.c_str());
    return;
  }
  if (Sink()) Sink()(Text);
}

void SetNoticeSink(TNoticeSink NewSink) { Sink() = std::move(NewSink); }
