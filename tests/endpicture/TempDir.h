// A fresh directory for one test's files, removed with everything in it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

struct TTempDir {
  TTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orb-endpicture-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};
