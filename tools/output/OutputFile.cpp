#include "tools/output/OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/output/StopSignals.h"

TOutputFile::~TOutputFile() { Abandon(); }

bool TOutputFile::Open(std::string& Error) {
  switch (kind_) {
    case TKind::None:
      Error = "cannot write \"" + given_ + "\": not resolved";
      return false;
    case TKind::Descriptor:
      return true;
    case TKind::Stream:
      return OpenStream(Error);
    case TKind::ExistingFile:
      return MayReplace(Error) && MakeTemp(Error);
    case TKind::NewFile:
      return MakeTemp(Error);
  }
  return false;
}

bool TOutputFile::Commit(std::string& Error) {
  TOutputFile* self = this;
  return CommitOutputs(&self, 1, Error);
}

void TOutputFile::Abandon() {
  if (kind_ == TKind::Descriptor) fd_ = -1;
  CloseFd();
  // Only a file not in place: under the temporary name of one that was
  // swapped in and could not be taken back stands the old file.
  if (IsTemp() && placed_ == TPlaced::No) RemoveTemp();
  temp_.clear();
  ReleasePlace();
  kind_ = TKind::None;
  placed_ = TPlaced::No;
}

bool CommitOutputs(TOutputFile* const* Outputs, std::size_t Count, std::string& Error) {
  using TPlaced = TOutputFile::TPlaced;
  auto each = [&](auto Do) {
    for (std::size_t k = 0; k < Count; ++k)
      if (Outputs[k] != nullptr && Outputs[k]->kind_ != TOutputFile::TKind::None) Do(*Outputs[k]);
  };
  auto giveUp = [&](const std::string& Why, int Errno) {
    Error = Why;
    each([](TOutputFile& o) { o.Abandon(); });
    errno = Errno > 0 ? Errno : EIO;
    return false;
  };
  // Everything that can fail before a name changes: the last bytes, the
  // closes of the streams.
  for (std::size_t k = 0; k < Count; ++k) {
    TOutputFile* o = Outputs[k];
    if (o == nullptr || o->kind_ == TOutputFile::TKind::None) continue;
    int why = 0;
    if (o->kind_ == TOutputFile::TKind::Descriptor)
      o->fd_ = -1;
    else
      why = o->IsTemp() ? o->Seal() : o->CloseFd();
    if (why != 0) return giveUp(o->Fail(why), why);
  }
  for (std::size_t k = 0; k < Count; ++k) {
    TOutputFile* o = Outputs[k];
    if (o == nullptr || !o->IsTemp()) continue;
    const int why = o->PutInPlace();
    if (why == 0) continue;
    for (std::size_t j = k; j-- > 0;)
      if (Outputs[j] != nullptr && Outputs[j]->IsTemp()) Outputs[j]->TakeBack();
    if (why != EEXIST) return giveUp(o->PlaceError(why), why);
    // Someone else's file: both are kept.
    Error = "\"" + o->given_ + "\" appeared while it was being written and is left as it is; "
            "what was written is kept in ";
    std::string kept;
    each([&kept](TOutputFile& x) {
      if (!x.IsTemp()) return;
      kept += (kept.empty() ? "\"" : ", \"") + x.TempPath() + "\"";
      x.CloseFd();
      x.temp_.clear();
    });
    Error += kept;
    each([](TOutputFile& x) { x.Abandon(); });
    errno = EEXIST;
    return false;
  }
  each([](TOutputFile& o) {
    if (o.IsTemp()) o.Settle();
    o.temp_.clear();
    o.CloseFd();
    o.ReleasePlace();
    o.kind_ = TOutputFile::TKind::None;
    o.placed_ = TPlaced::No;
  });
  return true;
}

std::string TOutputFile::WriteError(int Errno) const {
  const std::string what = given_ == "-" ? "to standard output" : "\"" + given_ + "\"";
  return "cannot write " + what + ": " + std::strerror(Errno);
}

std::string TempFileName(const std::string& Name, std::size_t MaxBytes, int Attempt) {
  static const std::string kMarker = ".partial-";
  const std::string suffix = kMarker + TempSuffix(Attempt);
  std::size_t keep = Name.size();
  if (1 + keep + suffix.size() > MaxBytes) {
    keep = MaxBytes > 1 + suffix.size() ? MaxBytes - 1 - suffix.size() : 0;
    // Not within a character: back to the first byte of one.
    while (keep > 0 && (static_cast<unsigned char>(Name[keep]) & 0xC0) == 0x80) --keep;
  }
  // Appended piece by piece: GCC 12 takes the concatenation of a literal and
  // a temporary for an overlapping copy and warns.
  std::string temp = ".";
  temp.append(Name, 0, keep).append(suffix);
  return temp;
}

std::string TempSuffix(int Attempt) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto seed = static_cast<unsigned long long>(
                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
              (static_cast<unsigned long long>(getpid()) << 32) ^
              static_cast<unsigned long long>(Attempt) * 0x9E3779B97F4A7C15ull;
  std::string suffix;
  for (int k = 0; k < 6; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    suffix += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return suffix;
}

namespace {
// Writes all of Size bytes through Put (a write or a positioned write of
// what is left at Done bytes in).
template <class TPut>
bool WriteWhole(const void* Data, std::size_t Size, TPut Put) {
  const auto* p = static_cast<const char*>(Data);
  std::size_t done = 0;
  while (done < Size) {
    // A signal that comes while the write is under way cuts it short
    // rather than failing it: look before each part.
    if (StopSignal() != 0) {
      errno = EINTR;
      return false;
    }
    const std::int64_t n = Put(p + done, Size - done, done);
    if (n < 0) {
      if (errno == EINTR && StopSignal() == 0) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

bool TOutputFile::Write(const void* Data, std::size_t Size) {
  return WriteWhole(Data, Size, [this](const char* p, std::size_t n, std::size_t) {
    return WriteSome(p, n, -1);
  });
}

bool TOutputFile::WriteAt(const void* Data, std::size_t Size, std::int64_t Offset) {
  if (!canGoBack_) {
    errno = ESPIPE;
    return false;
  }
  return WriteWhole(Data, Size, [this, Offset](const char* p, std::size_t n, std::size_t done) {
    return WriteSome(p, n, start_ + Offset + static_cast<std::int64_t>(done));
  });
}

bool WriteWholeOutput(const std::string& Path, const void* Data, std::size_t Size,
                      std::string& Error) {
  TOutputFile out;
  if (!out.Resolve(Path, Error)) return false;
  out.AllowReplace();
  if (!out.Open(Error)) return false;
  if (!out.Write(Data, Size)) {
    Error = out.WriteError(errno);
    return false;
  }
  return out.Commit(Error);
}
