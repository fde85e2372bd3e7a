// Where the running program's file is. One file for each system.
#pragma once
#include <string>

// The full path of the running program's file, links resolved; empty when
// the system cannot tell.
std::string ProgramFilePath();
