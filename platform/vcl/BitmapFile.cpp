// Windows bitmap files: the whole file is read into memory, within a size
// cap, and decoded from there.
#include <vector>

#include "platform/vcl/BitmapDecode.h"
#include "platform/vcl/Graphics.h"
#include "platform/os/WholeFile.h"

namespace {
// The largest picture at 32 bits per pixel, with room for the largest
// headers, masks and palette.
constexpr std::uint64_t kMaxFileSize =
    std::uint64_t{kMaxBitmapSide} * kMaxBitmapSide * 4 + 64 * 1024;
}  // namespace

std::unique_ptr<TBitmap> LoadBitmapFile(const std::string& FileName) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(FileName, kMaxFileSize, bytes, why))
    throw EFOpenError(BitmapErrorText(FileName, why));
  return DecodeBitmap(bytes.data(), bytes.size(), FileName);
}
