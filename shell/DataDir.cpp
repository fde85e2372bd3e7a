/*
 * Settles which folder the show's data files are read from and makes it the current directory.
 * ProcessPlaces gathers the environment variable and the program's folder, DataDirCandidates turns
 * them into an ordered list, and ChooseDataDir takes the first entry that passes HoldsShowData
 * unless an override settles it. EnterDataDir is the one step that changes the process, by moving
 * it to the chosen folder.
 */
#include "shell/DataDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shell/Unit1.h"
#include "platform/vcl/System.h"
#include "show/StageScript.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kDataVariable = "ORB_DATA_DIR";
constexpr const char* kBuildTreeData = "data";

// The error_code overload keeps a failing lookup from throwing; a path that cannot be examined
// simply counts as no file.
bool IsFile(const fs::path& Path) {
  std::error_code ec;
  return fs::is_regular_file(Path, ec);
}
}  // namespace

// A compile definition made by the build.
const char* const kDataFromProgram = ORB_DATA_FROM_BIN;

std::vector<std::string> DataDirCandidates(const TDataPlaces& Places) {
  std::vector<std::string> dirs{"."};
  if (!Places.Variable.empty()) dirs.push_back(Places.Variable);
  if (!Places.Program.empty()) {
    const fs::path program(Places.Program);
    // With "../share/games/orb" and a program in /usr/games, the joined path normalises to
    // /usr/share/games/orb. The ".." is resolved on the text alone, without asking the file
    // system.
    dirs.push_back((program / kDataFromProgram).lexically_normal().string());
    dirs.push_back((program / kBuildTreeData).lexically_normal().string());
  }
  return dirs;
}

bool HoldsShowData(const std::string& Dir) {
  const fs::path dir(Dir);
  return IsFile(dir / kMusicFile) && IsFile(dir / kEndPictureFile);
}

std::optional<std::string> ChooseDataDir(const TDataPlaces& Places,
                                         const std::optional<std::string>& Override) {
  if (Override) return Override;
  for (const std::string& dir : DataDirCandidates(Places))
    if (HoldsShowData(dir)) return dir;
  return std::nullopt;
}

namespace {
TDataPlaces ProcessPlaces() {
  TDataPlaces places;
  if (const char* v = std::getenv(kDataVariable)) places.Variable = v;
  const std::string program = ModuleFileName();
  if (!program.empty()) places.Program = fs::path(program).parent_path().string();
  return places;
}

std::string Absolute(const std::string& Dir) {
  std::error_code ec;
  fs::path path = fs::absolute(Dir, ec).lexically_normal();
  if (ec) return Dir;
  // Normalising keeps a trailing slash as an empty filename, so parent_path turns "/a/b/" into
  // "/a/b". The root "/" has no relative path and is left whole.
  if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();  // "/a/b/"
  return path.string();
}
}  // namespace

std::optional<std::string> FindDataDir(const std::optional<std::string>& Override) {
  return ChooseDataDir(ProcessPlaces(), Override);
}

std::string LookedInText(const std::vector<std::string>& Dirs) {
  std::string text = "looked in";
  for (std::size_t i = 0; i < Dirs.size(); ++i)
    text += (i == 0 ? " \"" : ", \"") + Dirs[i] + "\"";
  return text;
}

bool EnterDataDir(const std::optional<std::string>& Override, std::string& Error,
                  std::vector<std::string>* LookedIn) {
  const TDataPlaces places = ProcessPlaces();
  const std::optional<std::string> dir = ChooseDataDir(places, Override);
  // This has to come before the change of directory: Absolute resolves against the current one, so
  // "." or a relative $ORB_DATA_DIR would afterwards name a different folder.
  if (LookedIn != nullptr) {
    LookedIn->clear();
    for (const std::string& d : dir ? std::vector<std::string>{*dir} : DataDirCandidates(places))
      LookedIn->push_back(Absolute(d));
  }
  if (!dir || *dir == ".") return true;
  std::error_code ec;
  fs::current_path(*dir, ec);
  if (ec) {
    Error = "cannot enter \"" + *dir + "\": " + ec.message();
    return false;
  }
  return true;
}

std::string DataDirWords(TSystem System) {
  // Appended piece by piece: GCC 12 takes a literal before a temporary
  // string for an overlapping copy.
  std::string words = "\"";
  words.append(kMusicFile).append("\" and \"").append(kEndPictureFile);
  words.append("\" are read from the first folder that holds both: the current one, ");
  if (System == TSystem::Windows)
    words.append("%").append(kDataVariable).append("%, the program's own folder, ")
        .append(kBuildTreeData).append("\\ beside the program.");
  else
    words.append("$").append(kDataVariable).append(", ").append(kDataFromProgram)
        .append(" beside the program, ").append(kBuildTreeData).append("/ beside the program.");
  return words;
}
