/*
 * Plays the show in memory for the tests and makes the directories and bitmaps they need. A run
 * puts the globals back to the program-start state, hands the caller's hooks and limits to a
 * headless backend, plays the program once or repeatedly, and leaves the exit code, tick count and
 * error texts in the ShowRun.
 */
#include "tests/core/ShowFixture.h"

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include "geometry/Morph.h"
#include "platform/midas/MidasOutput.h"
#include "raster/FrameBuffers.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "platform/vcl/System.h"
#include "shell/Program.h"
#include "tests/TestDirs.h"

void ShowRun::Run() {
  ResetShowToProgramStart();
  // As in the capture tool: no sound device, and nothing pulls the sound.
  SetMidasOutput(TMidasOutput::Offline);
  ClearMidasCallLog();
  THeadlessBackend backend;
  run = 1;
  // With more plays to come the limit stays off, so that each ends by itself. For runs = 3 the
  // restart callback raises run to 2, then 3, and only then sets tickLimit.
  backend.TickLimit = runs > 1 ? -1 : tickLimit;
  backend.OnErrorReport = [&](const std::string&, const std::string& text) {
    errorReports.push_back(text);
  };
  backend.OnTickEnd = onTickEnd;
  if (onPaint)
    backend.OnPaint = [&](const std::uint32_t* p, int, int, std::int64_t t) { onPaint(p, t); };
  // When both paint hooks are set, this one replaces onPaint.
  if (onWindowPaint) backend.OnPaint = onWindowPaint;
  backend.ViewScale = viewScale;
  backend.ViewWidth = viewWidth;
  backend.ViewHeight = viewHeight;
  // The working directory belongs to the whole process, so it is put back for later tests.
  const auto home = std::filesystem::current_path();
  if (!dir.empty()) std::filesystem::current_path(dir);
  if (runs == 1) {
    exitCode = RunProgram(backend, OrbProgram);
  } else {
    exitCode = RunProgramRepeating(backend, OrbProgram, [&] {
      ResetShowToProgramStart();
      ClearMidasCallLog();
      if (++run == runs) backend.TickLimit = tickLimit;
    });
  }
  std::filesystem::current_path(home);
  ticks = backend.Ticks();
}

std::string FreshDir(const std::string& name) {
  return FreshTestDir("orb-test", name).string();
}

void WriteSolidBmp(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}
