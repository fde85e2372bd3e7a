// The raw writer as the capture drives it: 8-bit frames placed and queued,
// a 32-bit picture among them, one picture shown twice; whatever the number
// of workers, the output is every frame whole and in order, and a failed
// output stops the frames that follow.
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/output/OutputFile.h"
#include "tools/capture/RawWriter.h"
#include "tests/TestDirs.h"

namespace {
namespace fs = std::filesystem;
constexpr int kW = 640, kH = 48;
constexpr std::size_t kPixels = std::size_t{kW} * kH;

std::string FreshDir(const std::string& name) {
  return FreshTestDir("orb-recording", name).string();
}

struct TFrame {
  std::vector<std::uint8_t> Indices = std::vector<std::uint8_t>(kPixels);
  std::uint32_t Colors[256];
  explicit TFrame(std::uint32_t Seed) {
    std::mt19937 rng(Seed);
    for (auto& v : Indices) v = static_cast<std::uint8_t>(rng());
    for (auto& c : Colors) c = rng() & 0x00FFFFFFu;
  }
  void AppendRgb(std::vector<std::uint8_t>& Out) const {
    for (std::uint8_t v : Indices)
      Out.insert(Out.end(), {static_cast<std::uint8_t>(Colors[v] >> 16),
                             static_cast<std::uint8_t>(Colors[v] >> 8),
                             static_cast<std::uint8_t>(Colors[v])});
  }
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> p(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) p[i] = Colors[Indices[i]];
    return p;
  }
};

TEST(RawWriter, EveryFrameGoesOutWholeAndInOrderWhateverTheWorkers) {
  std::vector<TFrame> frames;
  for (std::uint32_t k = 0; k < 12; ++k) frames.emplace_back(k + 1);
  for (int workers : {0, 1, 2, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const std::string path = FreshDir("order") + "/frames.rgb";
    std::string error;
    TOutputFile out;
    ASSERT_TRUE(out.Resolve(path, error) && out.Open(error)) << error;
    TRawWriter raw(out);
    raw.Start(kW, kH, workers);
    std::vector<std::uint8_t> want;
    const std::uint8_t* last = nullptr;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const TFrame& f = frames[k];
      if (k == 5) {  // a picture that was no 8-bit draw
        ASSERT_TRUE(raw.Write(f.Pixels().data(), kW, kH));
      } else if (k == 8) {  // the picture before, painted once more
        ASSERT_TRUE(raw.WriteIndexed(last, frames[7].Colors));
        frames[7].AppendRgb(want);
        continue;
      } else {
        std::uint8_t* place = raw.Place();
        ASSERT_NE(place, nullptr);
        std::memcpy(place, f.Indices.data(), kPixels);
        ASSERT_TRUE(raw.WriteIndexed(place, f.Colors));
        last = place;
      }
      f.AppendRgb(want);
    }
    ASSERT_TRUE(raw.Finish());
    EXPECT_EQ(raw.Frames(), static_cast<std::int64_t>(frames.size()));
    ASSERT_TRUE(out.Commit(error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

// A stream the writer opens and whose reader then goes: a FIFO, or on
// Windows a named pipe whose server end is closed.
class TGoneReader {
 public:
  explicit TGoneReader([[maybe_unused]] const std::string& Dir) {
#if defined(_WIN32)
    static int made = 0;
    Path = "\\\\.\\pipe\\orb-recording-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++made);
    pipe_ = CreateNamedPipeA(Path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                             0, 0, nullptr);
    EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
#else
    Path = Dir + "/fifo";
    EXPECT_EQ(mkfifo(Path.c_str(), 0600), 0);
    reader_ = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader_, 0);
#endif
  }
  ~TGoneReader() { Leave(); }
  void Leave() {
#if defined(_WIN32)
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
#else
    if (reader_ >= 0) close(reader_);
    reader_ = -1;
#endif
  }
  std::string Path;

 private:
#if defined(_WIN32)
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
#else
  int reader_ = -1;
#endif
};

// The write fails with EPIPE, which the calls that follow report, and no
// place is given any more.
TEST(RawWriter, AFailedOutputIsReportedAndStopsTheFramesThatFollow) {
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const TFrame f(9);
  for (int workers : {0, 2}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    TGoneReader reader(FreshDir("broken"));
    std::string error;
    TOutputFile out;
    ASSERT_TRUE(out.Resolve(reader.Path, error) && out.Open(error)) << error;
    reader.Leave();
    TRawWriter raw(out);
    raw.Start(kW, kH, workers);
    bool failed = false;
    for (int k = 0; k < 4 && !failed; ++k) {
      std::uint8_t* place = raw.Place();
      if (place == nullptr) {
        failed = true;
        break;
      }
      std::memcpy(place, f.Indices.data(), kPixels);
      failed = !raw.WriteIndexed(place, f.Colors);
    }
    // With workers the failure may show only once they have written.
    if (failed) {
      EXPECT_EQ(errno, EPIPE);
    }
    errno = 0;
    EXPECT_FALSE(raw.Finish());
    EXPECT_EQ(errno, EPIPE);
    errno = 0;
    EXPECT_EQ(raw.Place(), nullptr);
    EXPECT_EQ(errno, EPIPE) << "a place refused says why";
    EXPECT_EQ(raw.Frames(), 0);
    out.Abandon();
  }
}
}  // namespace
