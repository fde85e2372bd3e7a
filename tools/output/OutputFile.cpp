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
    case TKind::StandardOutput:
      fd_ = STDOUT_FILENO;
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
  if (kind_ == TKind::StandardOutput) {
    fd_ = -1;
    return true;
  }
  int why = CloseFd();
  if (why == 0 && !temp_.empty()) why = MoveTempIntoPlace();
  if (why != 0) {
    Error = Fail(why);
    Abandon();
    return false;
  }
  temp_.clear();
  ReleasePlace();
  kind_ = TKind::None;
  return true;
}

void TOutputFile::Abandon() {
  CloseFd();
  if (!temp_.empty()) RemoveTemp();
  temp_.clear();
  ReleasePlace();
  kind_ = TKind::None;
}

std::string TOutputFile::WriteError(int Errno) const {
  return "cannot write \"" + given_ + "\": " + std::strerror(Errno);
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
  return WriteWhole(Data, Size, [this, Offset](const char* p, std::size_t n, std::size_t done) {
    return WriteSome(p, n, Offset + static_cast<std::int64_t>(done));
  });
}

bool WriteWholeOutput(const std::string& Path, const void* Data, std::size_t Size,
                      std::string& Error) {
  TOutputFile out;
  if (!out.Resolve(Path, Error) || !out.Open(Error)) return false;
  if (!out.Write(Data, Size)) {
    Error = out.WriteError(errno);
    return false;
  }
  return out.Commit(Error);
}
