// An output file made under a temporary name beside its target and renamed
// into place only when complete, so no half-written file looks finished.
#pragma once
#include <string>

struct TPendingFile {
  std::string Target;  // absolute
  std::string Temp;    // absolute, in the target's directory
  int Fd = -1;         // open for writing on Temp, close-on-exec
};

// Makes the temporary file. Paths are made absolute, so they keep their
// meaning after a change of directory. False with Error set on failure.
bool MakePendingFile(const std::string& Target, TPendingFile& File, std::string& Error);
// Closes the descriptor if still open and renames Temp to Target.
bool CommitPendingFile(TPendingFile& File, std::string& Error);
// Closes the descriptor if still open and removes Temp.
void AbandonPendingFile(TPendingFile& File);
