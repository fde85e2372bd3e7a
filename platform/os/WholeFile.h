// Reading a whole file that comes from outside: regular files only, never
// blocking, never more than a cap.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The whole of the regular file at Path, at most MaxBytes long. A FIFO or a
// device of that name is refused without waiting for it; a file that grows
// while it is read is read to its end, never past the cap. On failure Bytes
// is empty and Why says why in a few lower-case words fit for a message
// ("no such file or directory", "is a directory", "not a regular file",
// "file too large").
bool ReadWholeFile(const std::string& Path, std::uint64_t MaxBytes,
                   std::vector<std::uint8_t>& Bytes, std::string& Why);
