/*
 * Runs the capture tool for tests and gathers its output size, frame digests, error text and exit
 * code. Capture fills in a call, RunCapture starts it, and FinishCapture drains the pipe before
 * waiting, because a child blocked on a full pipe would never exit. The remaining helpers prepare
 * data folders, read and write files, and look for finished or temporary outputs in a folder.
 */
#include "tests/capture/CaptureRun.h"
#include "tests/TestDirs.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/core/KnownFrames.h"
#include "tests/music/TestModules.h"
#include "show/StageScript.h"

namespace fs = std::filesystem;

std::string FreshDir(const std::string& name) {
  return FreshTestDir("orb-capture", name).string();
}

void WriteEndBmp(const std::string& dir) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 24, SDL_PIXELFORMAT_RGB24);
  // A failed ASSERT returns from this function only; DataDir carries on with the test marked as
  // failed.
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 60, 200));
  ASSERT_EQ(SDL_SaveBMP(s, (dir + "/" + kEndPictureFile).c_str()), 0);
  SDL_FreeSurface(s);
}

ToolRun FinishCapture(TRunningCapture& Running, bool Digest) {
  ToolRun r;
  if (Running.StdoutRead >= 0) {
    // Whole words are digested as they complete, a partial one waiting in the
    // buffer; a frame is a whole number of words, so each word is one
    // frame's. A partial frame at the end has no digest.
    static_assert(kFrameBytes % 8 == 0);
    // Static, so two calls must not overlap in time.
    alignas(8) static char buf[(1 << 16) + 8];
    std::size_t held = 0;
    std::uint64_t h = kDigestStart;
    std::int64_t inFrame = 0;
    // With digests on, at most 7 bytes are held over between reads, so there is always room for
    // more.
    for (int n; (n = static_cast<int>(read(Running.StdoutRead, buf + held,
                                           static_cast<unsigned>(sizeof buf - held - 8)))) > 0;) {
      r.stdoutBytes += n;
      held += static_cast<std::size_t>(n);
      if (!Digest) {
        held = 0;
        continue;
      }
      const std::size_t words = held / 8;
      for (std::size_t k = 0; k < words; ++k) {
        std::uint64_t w;
        std::memcpy(&w, buf + 8 * k, 8);
        h = DigestStep(h, w);
        // A frame is 921600 bytes, or 115200 words; the digest then restarts so that each frame's
        // stands alone.
        if ((inFrame += 8) == kFrameBytes) {
          r.frameDigests.push_back(h);
          h = kDigestStart;
          inFrame = 0;
        }
      }
      // With 20 bytes held, two words are digested and the last 4 bytes move to the front to await
      // the rest of their word.
      std::memmove(buf, buf + 8 * words, held - 8 * words);
      held -= 8 * words;
    }
    close(Running.StdoutRead);
    Running.StdoutRead = -1;
  }
  // The error file is complete only once the process has ended, and it must be read before its
  // folder is removed.
  r.exitCode = WaitForCapture(Running);
  r.err = Slurp(Running.ErrFile);
  RemoveTestDir(fs::path(Running.ErrFile).parent_path());
  return r;
}

ToolRun RunCapture(const TCaptureCall& Call) {
  TRunningCapture running = StartCapture(Call);
  return FinishCapture(running, Call.Digest);
}

ToolRun Capture(const std::vector<std::string>& args, std::optional<std::string> path,
                bool digest) {
  TCaptureCall call;
  call.Args = args;
  call.Path = std::move(path);
  call.Digest = digest;
  return RunCapture(call);
}

// A file that cannot be opened reads as empty, here and in Slurp.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

namespace {
std::size_t Temporaries(const std::string& Dir) {
  const auto names = Leftovers(Dir);
  return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.find(".partial-") != std::string::npos;
  }));
}
}  // namespace

bool HasTemporary(const std::string& dir) { return Temporaries(dir) > 0; }

bool TemporariesAppear(const std::string& Dir, std::size_t Count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Temporaries(Dir) < Count) {
    // Checked only after a short count, so files already there succeed at once; otherwise the
    // folder is listed again about every 5 ms for 20 seconds.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string DataDir(bool withEnd) {
  // The two kinds of folder have different names, so one test can hold both.
  const std::string dir = FreshDir(withEnd ? "data" : "data-endless");
  if (withEnd) WriteEndBmp(dir);
  WriteBytes(dir + "/orbtune.xm", MakeTestMod(4));
  return dir;
}

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::uint64_t ByteDigest(const std::vector<std::uint8_t>& Bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  // The product wraps modulo 2^64, as the hash requires; no bytes at all give the starting value.
  for (std::uint8_t b : Bytes) h = (h ^ b) * 0x100000001b3u;
  return h;
}
