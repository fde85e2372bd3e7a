/*
 * Keeps a slot for each armed timer and works out when it next ticks. Sync matches the slots to
 * the application's timers, Next picks the earliest, and TakeTick moves that slot on through
 * NextDueAfter.
 */
#include "platform/vcl/TimerGrid.h"

#include <algorithm>

#include "platform/vcl/Forms.h"

void TTimerGrid::Sync(const TApplication& App, std::int64_t Now) {
  const std::vector<TTimer*>& timers = App.Timers();
  std::erase_if(slots_, [&](const TSlot& s) {
    // The list is searched first because a timer no longer in it may be freed: s.Timer is
    // dereferenced only once found.
    return std::find(timers.begin(), timers.end(), s.Timer) == timers.end() ||
           !s.Timer->Armed() || s.Timer->Interval != s.Interval;
  });
  for (TTimer* t : timers) {
    if (!t->Armed()) continue;
    const bool known = std::any_of(slots_.begin(), slots_.end(),
                                   [t](const TSlot& s) { return s.Timer == t; });
    if (!known)
      slots_.push_back(
          {t, t->Interval, Now + static_cast<std::int64_t>(t->Interval) * kNanosPerMilli});
  }
}

TTimerGrid::TSlot* TTimerGrid::Next() {
  const auto next = std::min_element(slots_.begin(), slots_.end(),
                                     [](const TSlot& a, const TSlot& b) { return a.Due < b.Due; });
  return next == slots_.end() ? nullptr : &*next;
}

std::int64_t TTimerGrid::TakeTick(TSlot& Slot, std::int64_t Now) {
  const std::int64_t due = Slot.Due;
  Slot.Due = NextDueAfter(Slot.Due, Now, static_cast<std::int64_t>(Slot.Interval) * kNanosPerMilli);
  return due;
}

std::int64_t NextDueAfter(std::int64_t Due, std::int64_t Now,
                          std::int64_t Interval) {
  if (Interval <= 0) return Now;
  if (Now < Due) return Due + Interval;
  // With Due 100, Interval 30 and Now 165, 65 / 30 + 1 = 3 steps give 190, passing over 130 and
  // 160.
  return Due + ((Now - Due) / Interval + 1) * Interval;
}
