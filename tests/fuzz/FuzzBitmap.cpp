// Any bytes at all: the decoder either gives a picture of the size it
// declares or refuses the file with its own error; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/vcl/BitmapDecode.h"
#include "show/StageScript.h"

namespace {
// Keeps each run small; the limit's own checks are the same at any value.
constexpr int kFuzzMaxSide = 2048;
const std::string kName = kEndPictureFile;
const std::string kPrefix = "Cannot open file \"" + kName + "\": ";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const auto bitmap = DecodeBitmap(Data, Size, kName, kFuzzMaxSide);
    if (bitmap->Width() <= 0 || bitmap->Height() <= 0 || bitmap->Width() > kFuzzMaxSide ||
        bitmap->Height() > kFuzzMaxSide)
      std::abort();
    // Every pixel was written with a colour, never with stray high bits.
    const std::size_t n = static_cast<std::size_t>(bitmap->Width()) * bitmap->Height();
    for (std::size_t k = 0; k < n; ++k)
      if (bitmap->Pixels()[k] > 0xFFFFFFu) std::abort();
  } catch (const EInvalidGraphic& e) {
    if (e.Message().compare(0, kPrefix.size(), kPrefix) != 0 || e.Message().size() == kPrefix.size())
      std::abort();
  }
  return 0;
}
