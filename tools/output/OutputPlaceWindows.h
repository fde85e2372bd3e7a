// What Windows says of an output's name, kept from its resolution.
#pragma once
#include <string>

struct TOutputPlace {
  // What tells one file from another: the volume and file index of a file
  // that exists, or else its whole name in capitals (Windows' names ignore
  // case); empty for an output that no name reaches.
  std::string Identity;
  std::wstring Folder;  // where a regular file is published, a whole name with its "\"
  std::wstring Name;    // the file's name there; a stream's whole name
  std::wstring Temp;    // the temporary file's name there, while there is one
  std::wstring Backup;  // a second name of a replaced file there, until the commit ends
  bool ReadOnly = false;  // an existing file marked so
};
