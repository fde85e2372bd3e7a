// Draws the closing picture and writes it as a bitmap file to the path given.
#include <cstdio>
#include <exception>

#include "tools/endpicture/BitmapWriter.h"
#include "tools/endpicture/EndPicture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orb-make-endpicture OUTPUT.bmp\n");
    return 2;
  }
  try {
    TFastDIB picture;
    picture.Resize(kEndPictureWidth, kEndPictureHeight, 8, 0);
    ComposeEndPicture(picture);
    WriteFileBytes(argv[1], EncodeBitmap(picture));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orb-make-endpicture: %s\n", e.what());
    return 1;
  }
  return 0;
}
