/*
 * Writes an output under a hidden temporary name and renames it at the end. After MakePendingFile
 * the caller writes to Fd, then calls CommitPendingFile to keep the file or AbandonPendingFile to
 * drop it; a failed commit abandons the file itself.
 */
#include "PendingFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
std::string Absolute(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') return Path;
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return Path;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data()) + "/" + Path;
}
}  // namespace

bool MakePendingFile(const std::string& Target, TPendingFile& File, std::string& Error) {
  File.Target = Absolute(Target);
  const auto slash = File.Target.rfind('/');
  // If getcwd failed and the path has no slash, npos + 1 is 0: dir is empty and base the whole
  // path.
  const std::string dir = File.Target.substr(0, slash + 1);
  const std::string base = File.Target.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    Error = "cannot write \"" + Target + "\": not a file name";
    return false;
  }
  // In the target's own directory, because rename cannot cross file systems.
  std::string pattern = dir + "." + base + ".partial-XXXXXX";
  File.Fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (File.Fd < 0) {
    Error = "cannot write \"" + Target + "\": " + std::strerror(errno);
    return false;
  }
  File.Temp = pattern;
  // mkostemp makes the file private; the finished one gets the usual mode.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once.
  umask(mask);
  fchmod(File.Fd, 0666 & ~mask);
  return true;
}

bool CommitPendingFile(TPendingFile& File, std::string& Error) {
  if (File.Fd >= 0 && close(File.Fd) != 0) {
    Error = "cannot write \"" + File.Target + "\": " + std::strerror(errno);
    // A descriptor is not closed twice, even after a failed close.
    File.Fd = -1;
    AbandonPendingFile(File);
    return false;
  }
  File.Fd = -1;
  if (rename(File.Temp.c_str(), File.Target.c_str()) != 0) {
    Error = "cannot write \"" + File.Target + "\": " + std::strerror(errno);
    AbandonPendingFile(File);
    return false;
  }
  File.Temp.clear();
  return true;
}

void AbandonPendingFile(TPendingFile& File) {
  if (File.Fd >= 0) close(File.Fd);
  File.Fd = -1;
  if (!File.Temp.empty()) unlink(File.Temp.c_str());
  File.Temp.clear();
}
