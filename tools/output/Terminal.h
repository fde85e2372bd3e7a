// Whether a descriptor is the user's terminal (a console on Windows): the
// tools ask before replacing a file, and draw progress, only there.
#pragma once

bool IsTerminal(int Fd);
