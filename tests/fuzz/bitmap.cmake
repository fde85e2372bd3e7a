# The closing picture's decoder, fed whole files from memory.
orb_fuzz_target(bitmap
  ${CMAKE_CURRENT_LIST_DIR}/FuzzBitmap.cpp
  ${ORB_TOP}/platform/vcl/BitmapDecode.cpp
  ${ORB_TOP}/platform/vcl/Graphics.cpp
  ${ORB_TOP}/platform/vcl/BitmapFile.cpp
  ${ORB_TOP}/platform/os/WholeFile.cpp)
orb_fuzz_seeds(bitmap
  ${CMAKE_CURRENT_LIST_DIR}/BitmapSeeds.cpp
  ${ORB_TOP}/tests/bitmap/BmpWriter.cpp)
