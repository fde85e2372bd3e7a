/*
 * Draws a one-line progress bar on standard error, and nothing when that is no terminal. Update
 * may be called often, as it limits its own redraws; Finish blanks the line for whatever is
 * printed next.
 */
#include "tools/capture/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/output/Terminal.h"

namespace {
constexpr int kBarWidth = 40;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

TProgress::TProgress(std::int64_t Total)
    : total_(std::max<std::int64_t>(1, Total)),
      terminal_(IsTerminal(STDERR_FILENO)),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void TProgress::Update(std::int64_t Done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call draws at once, whatever the time.
  if (drawn_ && now - last_ < kRedrawEvery) return;
  last_ = now;
  Draw(Done);
}

void TProgress::Draw(std::int64_t Done) {
  // Keeps the bar within its array: 250 of 1000 gives 10 marks and 25%.
  const std::int64_t done = std::clamp<std::int64_t>(Done, 0, total_);
  const int filled = static_cast<int>(done * kBarWidth / total_);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char bar[kBarWidth + 1];
  for (int k = 0; k < kBarWidth; ++k) bar[k] = k < filled ? '#' : '-';
  bar[kBarWidth] = '\0';
  const double rate = seconds > 0 ? done / seconds : 0.0;
  const long left = rate > 0 ? std::lround((total_ - done) / rate) : 0;
  std::fprintf(stderr, "\r[%s] %3d%%  %5.0f ticks/s  ETA %ld:%02ld ", bar,
               static_cast<int>(done * 100 / total_), rate, left / 60, left % 60);
  std::fflush(stderr);
  drawn_ = true;
}

void TProgress::Finish() {
  if (!drawn_) return;
  // The line takes 73 columns or a little more; 76 blanks cover it.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 36, "");
  std::fflush(stderr);
  drawn_ = false;
}
