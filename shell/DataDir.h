// The folder the programs work from: the one that holds the show's music
// module and closing picture, which the show opens by their plain names.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

// From the installed programs' folder to the installed data, as the build
// lays them out: "../share/games/orb" (from games/ to share/games/orb, as
// Debian places games), "." in the Windows zip.
extern const char* const kDataFromProgram;

// What the places to look in are worked out from.
struct TDataPlaces {
  std::string Variable;  // $ORB_DATA_DIR; empty: not set
  std::string Program;   // the folder of the running program's file; empty: unknown
};

// The folders looked in, in order: the current directory, $ORB_DATA_DIR, the
// installed data folder seen from the program's (kDataFromProgram), and
// data/ beside the program, as in a build tree.
std::vector<std::string> DataDirCandidates(const TDataPlaces& Places);

// Whether Dir holds both files.
bool HoldsShowData(const std::string& Dir);

// The first candidate that holds both files; an Override (orb-capture's
// --dir) is chosen as it stands, whatever it holds. Nothing when no
// candidate holds them: the program then stays where it is, and the reports
// of a missing file are the show's own.
std::optional<std::string> ChooseDataDir(const TDataPlaces& Places,
                                         const std::optional<std::string>& Override = {});

// ChooseDataDir with this process's places.
std::optional<std::string> FindDataDir(const std::optional<std::string>& Override = {});

// Finds the data folder and moves there. False, with Error saying why, only
// when a folder was chosen and cannot be entered. LookedIn, if given,
// receives where the files are to be found, each folder absolute as it
// was then: the one chosen, or every candidate when none held both files.
bool EnterDataDir(const std::optional<std::string>& Override, std::string& Error,
                  std::vector<std::string>* LookedIn = nullptr);

// Those folders as a report names them: looked in "A", "B".
std::string LookedInText(const std::vector<std::string>& Dirs);

// Where the data is looked for, for a program's help in the words of System.
std::string DataDirWords(TSystem System);
