// What Explorer, the taskbar and the loader read from each Windows program:
// its icon, the window's own drawing at every size Windows picks from; its
// version, what --version prints; and its manifest, per-monitor aware of
// the display's scale, on the common controls of version 6, for the systems
// it names, and one wine's own reader of manifests takes without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "shell/WindowIcon.h"
#include "tests/live/XServer.h"
#include "tests/wine/host/PeResources.h"

namespace {
using TBytes = std::vector<std::uint8_t>;

std::string Need(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

// What Argv prints, run in Dir with Env; its exit code goes to Code.
std::string Output(const std::vector<std::string>& Argv, const std::vector<std::string>& Env,
                   const std::string& Dir, int& Code) {
  TChild child;
  const std::string log = Dir + "/output.txt";
  Code = child.Spawn(Argv, Dir, Env, log) ? child.Wait(120).value_or(-1) : -1;
  return ReadFile(log);
}

// The 32-bit bitmap of an icon resource as 0xAARRGGBB words, rows top-down.
std::vector<std::uint32_t> IconPixels(const TBytes& Icon, int Size) {
  const std::size_t need = 40 + 4 * std::size_t(Size) * Size;
  if (Icon.size() < need || Icon[14] != 32) return {};
  std::vector<std::uint32_t> pixels(std::size_t(Size) * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      const std::uint8_t* p = &Icon[40 + 4 * (std::size_t(Size - 1 - y) * Size + x)];
      pixels[std::size_t(y) * Size + x] = std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
  return pixels;
}

class WindowsResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(WindowsResources, EachProgramCarriesItsIconVersionAndManifest) {
  // The screen saver takes only what Windows gives one (a bad argument ends
  // it at once); its version is the show's.
  const struct {
    const char* Variable;
    const char* VersionFrom;  // the program that prints the version
    const char* Start;        // an argument that ends the program at once
  } programs[] = {{"ORB_EXE", "ORB_EXE", "--version"},
                  {"ORB_CAPTURE_EXE", "ORB_CAPTURE_EXE", "--version"},
                  {"ORB_SCR", "ORB_EXE", "/x"}};
  for (const auto& program : programs) {
    const std::string exe = Need(program.Variable);
    SCOPED_TRACE(exe);
    std::string error;
    const auto resources = ReadPeResources(exe, error);
    ASSERT_FALSE(resources.empty()) << error;
    auto resource = [&](std::uint16_t Type, std::uint16_t Id) -> const TBytes* {
      const auto it = resources.find({Type, Id});
      return it == resources.end() ? nullptr : &it->second;
    };

    // The icon group: each size's image where it says, the largest a PNG
    // file, the window's size the very drawing the window shows.
    const TBytes* group = nullptr;
    for (const auto& [key, bytes] : resources)
      if (key.first == kRtGroupIcon && group == nullptr) group = &bytes;
    ASSERT_NE(group, nullptr) << "no icon group";
    ASSERT_GE(group->size(), 6u);
    const int count = (*group)[4] | (*group)[5] << 8;
    ASSERT_EQ(group->size(), 6u + 14u * count);
    std::set<int> sizes;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* e = &(*group)[6 + 14 * i];
      const int size = e[0] == 0 ? 256 : e[0];
      sizes.insert(size);
      const std::uint32_t bytes = e[8] | e[9] << 8 | e[10] << 16 | std::uint32_t(e[11]) << 24;
      const TBytes* icon = resource(kRtIcon, static_cast<std::uint16_t>(e[12] | e[13] << 8));
      ASSERT_NE(icon, nullptr) << "no image for the size " << size;
      EXPECT_EQ(icon->size(), bytes) << size;
      EXPECT_EQ(e[6] | e[7] << 8, 32) << size;
      if (size == 256) {
        EXPECT_EQ(TBytes(icon->begin(), icon->begin() + 8),
                  (TBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
      } else if (size == kWindowIconSize) {
        EXPECT_TRUE(IconPixels(*icon, size) ==
                    std::vector<std::uint32_t>(kWindowIcon, kWindowIcon + size * size))
            << "the icon is not the window's";
      }
    }
    for (int size : {16, 24, 32, 48, kWindowIconSize, 256}) EXPECT_TRUE(sizes.count(size)) << size;

    // The version, as the program itself says it.
    int code = -1;
    const std::string said = Output(
        {Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), Need(program.VersionFrom), "--version"}, {},
        dir_, code);
    ASSERT_EQ(code, 0) << said;
    std::istringstream words(said);
    std::string name, version;
    words >> name >> version;
    ASSERT_FALSE(version.empty()) << said;
    const TBytes* versionResource = resource(kRtVersion, 1);
    ASSERT_NE(versionResource, nullptr) << "no version information";
    const TVersionInfo info = ReadVersionInfo(*versionResource);
    EXPECT_EQ(info.Strings.count("ProductVersion") ? info.Strings.at("ProductVersion") : "", version);
    EXPECT_EQ(info.Strings.count("FileVersion") ? info.Strings.at("FileVersion") : "", version);
    EXPECT_EQ(info.Strings.count("OriginalFilename") ? info.Strings.at("OriginalFilename") : "",
              std::filesystem::path(exe).filename().string());
    std::ostringstream dotted;
    for (std::size_t i = 0; i < info.ProductVersion.size(); ++i)
      dotted << (i ? "." : "") << info.ProductVersion[i];
    std::string padded = version;
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) padded += ".0";
    EXPECT_EQ(dotted.str(), padded) << "the fixed part's product version";
    EXPECT_EQ(info.FileVersion, info.ProductVersion);

    // The manifest, as the loader takes it: resource 1.
    const TBytes* manifestResource = resource(kRtManifest, 1);
    ASSERT_NE(manifestResource, nullptr) << "no manifest";
    const std::string manifest(manifestResource->begin(), manifestResource->end());
    for (const char* part :
         {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
          "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
      EXPECT_NE(manifest.find(part), std::string::npos) << "the manifest lacks " << part;
    // wine reads it as the program starts, and says so when it cannot.
    const std::string told = Output({Need("ORB_WINE"), Need("ORB_WINE_PREFIX"), exe, program.Start},
                                    {"ORB_WINEDEBUG=-all,err+actctx,fixme+actctx"}, dir_, code);
    EXPECT_EQ(told.find("actctx"), std::string::npos) << told;
  }
}
}  // namespace
