// The system's side of ReadWholeFile: one file open for reading. One
// implementation for each system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TReadableFile {
 public:
  TReadableFile() = default;
  TReadableFile(const TReadableFile&) = delete;
  TReadableFile& operator=(const TReadableFile&) = delete;
  ~TReadableFile();

  // Opens Path to read its bytes as they are, without waiting on whatever
  // it names; refuses anything but a regular file. Size is its length now.
  bool Open(const std::string& Path, std::uint64_t& Size, std::string& Why);
  // Up to Room bytes: how many were read, 0 at the end, -1 with Why set.
  std::int64_t Read(std::uint8_t* Into, std::size_t Room, std::string& Why);

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a Windows handle
};

// strerror's text for Errno, starting in lower case.
std::string ErrorWords(int Errno);
