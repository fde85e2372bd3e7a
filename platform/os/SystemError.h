// Windows' error codes in the words of the C library's errno, so that a
// message says "No such file or directory" on every system alike.
#pragma once

// The errno value nearest to a GetLastError() code; EIO for the rest.
int ErrnoOfSystemError(unsigned long Code);
