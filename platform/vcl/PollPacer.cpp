#include "platform/vcl/PollPacer.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int64_t kBatchNanos = 10'000'000;
}  // namespace

TPollPacer::TPollPacer(std::int64_t Count, double Seconds)
    : count_(Count),
      nanos_(std::llround(Seconds * 1e9)),
      batch_(std::max<std::int64_t>(
          1, Count > 0 && nanos_ > 0 ? Count * kBatchNanos / nanos_ : Count)) {}

std::int64_t TPollPacer::BeforePoll(std::int64_t Now) {
  if (count_ <= 0) return 0;
  const bool look = StartsBatch();
  if (polls_ == 0) start_ = Now;
  // The even share: poll k of Count is due k/Count of the way through.
  const std::int64_t due =
      start_ + static_cast<std::int64_t>(static_cast<long double>(nanos_) * polls_ / count_);
  ++polls_;
  return look && due > Now ? due - Now : 0;
}
