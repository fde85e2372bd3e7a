// orb-make-tune OUTPUT: writes the show's music module to OUTPUT, published
// as every output of the tools is, so a failed build never leaves a
// half-written module for the show to pick up.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/output/OutputFile.h"
#include "tools/xmwriter/Tune.h"
#include "tools/xmwriter/XmWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orb-make-tune OUTPUT.xm\n");
    return 2;
  }
  try {
    const std::vector<std::uint8_t> bytes = orb::xm::WriteXm(orb::xm::ComposeOrbTune());
    std::string error;
    if (!WriteWholeOutput(argv[1], bytes.data(), bytes.size(), error)) {
      std::fprintf(stderr, "orb-make-tune: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orb-make-tune: %s\n", e.what());
    return 1;
  }
  return 0;
}
