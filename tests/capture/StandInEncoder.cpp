// A stand-in for ffmpeg, for the tests of the capture's two pipes where no
// ffmpeg can run (Windows under wine). It reads the picture from descriptor
// 3 and the sound from 4 as ffmpeg does: one frame of the picture first,
// then nothing more of it until some sound has come, so a writer that
// blocks on either pipe waits for ever. Then it writes what it got to its
// output (the last argument, "file:NAME" or "pipe:1"): a line
// "video V sound S", a line of its arguments, then the V bytes of the
// picture and the S bytes of the sound.
//   ORB_STAND_IN_EXIT=N  ends it at once with exit code N, reading nothing.
#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr std::size_t kFrameBytes = 640 * 480 * 3;
constexpr std::size_t kSoundLead = 10 * 480 * 4;  // ten ticks of sound

// Reads Fd until Bytes holds Until bytes, or to its end; false on an error.
bool ReadUp(int Fd, std::vector<char>& Bytes, std::size_t Until, std::atomic<std::size_t>* Count) {
  char buf[1 << 16];
  while (Bytes.size() < Until) {
    const std::size_t want = std::min(sizeof buf, Until - Bytes.size());
    const int n = static_cast<int>(read(Fd, buf, static_cast<unsigned>(want)));
    if (n < 0) return false;
    if (n == 0) break;
    Bytes.insert(Bytes.end(), buf, buf + n);
    if (Count != nullptr) *Count = Bytes.size();
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* code = std::getenv("ORB_STAND_IN_EXIT")) {
    std::fprintf(stderr, "encoder broke\n");
    return std::atoi(code);
  }
  if (argc < 2) return 2;
#if defined(_WIN32)
  for (int fd : {1, 3, 4}) _setmode(fd, _O_BINARY);
#endif
  std::vector<char> video, sound;
  std::atomic<std::size_t> soundCount{0};
  std::atomic<bool> soundOk{true}, soundDone{false};
  std::thread reader([&] {
    soundOk = ReadUp(4, sound, SIZE_MAX, &soundCount);
    soundDone = true;
  });
  bool videoOk = ReadUp(3, video, kFrameBytes, nullptr);
  // The sound may end before its lead, in a short capture.
  while (videoOk && soundCount < kSoundLead && !soundDone)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  videoOk = videoOk && ReadUp(3, video, SIZE_MAX, nullptr);
  reader.join();
  if (!videoOk || !soundOk) return 4;

  const std::string output = argv[argc - 1];
  std::FILE* out = nullptr;
  if (output == "pipe:1")
    out = stdout;
  else if (output.rfind("file:", 0) == 0)
    out = std::fopen(output.c_str() + 5, "wb");
  if (out == nullptr) return 5;
  std::fprintf(out, "video %zu sound %zu\n", video.size(), sound.size());
  for (int k = 0; k < argc; ++k) std::fprintf(out, "%s%s", k > 0 ? " " : "", argv[k]);
  std::fputc('\n', out);
  std::fwrite(video.data(), 1, video.size(), out);
  std::fwrite(sound.data(), 1, sound.size(), out);
  return std::fclose(out) == 0 ? 0 : 6;
}
