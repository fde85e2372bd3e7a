// The name the program was started by, without its folders: the first word
// of every message it prints and the title of its error report ("orb",
// "orb-capture", a test's own name).
#pragma once

const char* ProgramName();
