// The resources of a Windows program, read back from its PE file as the
// system's loader finds them: the resource directory's three levels (type,
// name, language), each resource's bytes at its address mapped to the file.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Resource types by number.
constexpr std::uint16_t kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;

// (type, id) to the bytes of its first language, for every resource named by
// a number; empty when the file is no PE file of 64 bits or has no
// resources. Error says what is wrong with a file that cannot be read.
std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint8_t>> ReadPeResources(
    const std::string& Path, std::string& Error);

// The strings of a version resource (VS_VERSIONINFO), key to value, read as
// ASCII (ours are); and the file and product versions of its fixed part,
// four 16-bit numbers each, most significant first.
struct TVersionInfo {
  std::map<std::string, std::string> Strings;
  std::vector<std::uint16_t> ProductVersion, FileVersion;
};
TVersionInfo ReadVersionInfo(const std::vector<std::uint8_t>& Resource);
