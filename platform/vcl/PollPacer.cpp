#include "platform/vcl/PollPacer.h"

#include <algorithm>
#include <cmath>

TPollPacer::TPollPacer(std::int64_t Count, double Seconds)
    : count_(Count),
      nanos_(std::llround(Seconds * 1e9)),
      batch_(std::max<std::int64_t>(
          1, Count > 0 && nanos_ > 0 ? Count * kPollBatchNanos / nanos_ : Count)) {}

std::int64_t TPollPacer::BeforePoll(std::int64_t Now) {
  if (count_ <= 0) return 0;
  const std::int64_t k = polls_++;
  // Only a batch's first poll looks at the time: the rest cost a count.
  if (k % batch_ != 0 && k != count_ - 1) return 0;
  if (k == 0) start_ = Now;
  // The even share: poll k of Count is due k/(Count - 1) of the way through,
  // so that the last one, which waits as a batch's first does, comes at the
  // end of the run's length.
  const std::int64_t due =
      count_ == 1 ? start_
                  : start_ + static_cast<std::int64_t>(static_cast<long double>(nanos_) * k /
                                                       (count_ - 1));
  return due > Now ? due - Now : 0;
}
