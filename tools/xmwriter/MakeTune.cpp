// orb-make-tune OUTPUT: writes the show's music module to OUTPUT. The file is
// written beside OUTPUT first and renamed into place, so a failed build never
// leaves a half-written module for the show to pick up.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tune.h"
#include "XmWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orb-make-tune OUTPUT.xm\n");
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const std::filesystem::path partial = target.string() + ".partial";
  try {
    const std::vector<std::uint8_t> bytes = orb::xm::WriteXm(orb::xm::ComposeOrbTune());
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, target);
  } catch (const std::exception& e) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::fprintf(stderr, "orb-make-tune: %s\n", e.what());
    return 1;
  }
  return 0;
}
