// Standard input, output and error open from a program's first moment.
#pragma once

// POSIX: each of descriptors 0, 1 and 2 that is closed is opened on
// /dev/null, since otherwise the first file or connection the program opens
// would take its number, and what is printed to standard error would go
// into it. Called first thing, before anything else is opened. Gives a bit
// (1 << N) for each descriptor N that was closed. Windows: nothing to do,
// and 0: its handles are not handed out by lowest number.
unsigned OpenStandardDescriptors();
