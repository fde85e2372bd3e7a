// A fresh directory for one test's files, removed with everything in it.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

struct TTempDir {
  TTempDir() {
    // A name no other folder has yet: made here, or tried again.
    auto seed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt, seed = seed * 6364136223846793005ull + 1) {
      path = std::filesystem::temp_directory_path() /
             ("orb-endpicture-" + std::to_string(seed % 1000000007ull));
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) return;
    }
    std::abort();
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};
