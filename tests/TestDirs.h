// Folders a test process makes for itself in the system's temporary folder:
// each name is the process's own, and all of them are removed when the
// process ends, so a run leaves nothing behind.
#pragma once
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Removes Dir and all in it. Under wine a process is seen to have ended a
// moment before every file it held is let go, and until then Windows
// removes none of them: the removal is tried again for a while there.
inline void RemoveTestDir(const std::filesystem::path& Dir, std::error_code& Error) {
  std::filesystem::remove_all(Dir, Error);
#if defined(_WIN32)
  for (int attempt = 0; Error && attempt < 100; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::filesystem::remove_all(Dir, Error);
  }
#endif
}

inline void RemoveTestDir(const std::filesystem::path& Dir) {
  std::error_code error;
  RemoveTestDir(Dir, error);
  if (error) throw std::filesystem::filesystem_error("cannot remove", Dir, error);
}

// A new, empty folder named after Prefix, this process and Name; made anew
// (emptied) if it exists.
inline std::filesystem::path FreshTestDir(const std::string& Prefix, const std::string& Name) {
  struct TMade {
    std::vector<std::filesystem::path> Dirs;
    ~TMade() {
      for (const auto& d : Dirs) {
        std::error_code ignored;
        RemoveTestDir(d, ignored);
      }
    }
  };
  static TMade made;
  const auto dir = std::filesystem::temp_directory_path() /
                   (Prefix + "-" + std::to_string(getpid()) + "-" + Name);
  RemoveTestDir(dir);
  std::filesystem::create_directories(dir);
  made.Dirs.push_back(dir);
  return dir;
}
