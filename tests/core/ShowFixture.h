// Runs the show on the in-memory backend, each run from the program-start
// state (shell/ShowReset.h), so that one test process can run it many times.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/PointGrid.h"
#include "platform/vcl/Headless.h"
#include "shell/ShowReset.h"

inline std::ostream& operator<<(std::ostream& os, const TPoint3D& p) {
  return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// Runs the whole program on the in-memory backend from a data directory.
struct ShowRun {
  std::int64_t tickLimit = -1;  // of the last run
  // How many times the show plays, as a screen saver plays it: each time it
  // ends, the next starts from the program-start state; the last, cut at
  // tickLimit, must not end by itself. run is the one playing, from 1.
  int runs = 1;
  int run = 0;
  std::string dir;  // made by the caller; the run changes into it and back
  std::function<void(std::int64_t tick)> onTickEnd;
  std::function<void(const std::uint32_t*, std::int64_t tick)> onPaint;
  // The window magnified, as THeadlessBackend's View fields say, and every
  // paint of it whole.
  int viewScale = 0, viewWidth = 0, viewHeight = 0;
  std::function<void(const std::uint32_t*, int width, int height, std::int64_t tick)>
      onWindowPaint;

  int exitCode = -1;
  std::int64_t ticks = 0;
  std::vector<std::string> errorReports;
  void Run();
};

// A directory of its own under the test temp dir, made fresh.
std::string FreshDir(const std::string& name);
// Writes a solid w by h bitmap file.
void WriteSolidBmp(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b);
