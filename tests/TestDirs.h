// Folders a test process makes for itself in the system's temporary folder:
// each name is the process's own, and all of them are removed when the
// process ends, so a run leaves nothing behind.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A new, empty folder named after Prefix, this process and Name; made anew
// (emptied) if it exists.
inline std::filesystem::path FreshTestDir(const std::string& Prefix, const std::string& Name) {
  struct TMade {
    std::vector<std::filesystem::path> Dirs;
    ~TMade() {
      for (const auto& d : Dirs) {
        std::error_code ignored;
        std::filesystem::remove_all(d, ignored);
      }
    }
  };
  static TMade made;
  const auto dir = std::filesystem::temp_directory_path() /
                   (Prefix + "-" + std::to_string(getpid()) + "-" + Name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  made.Dirs.push_back(dir);
  return dir;
}
