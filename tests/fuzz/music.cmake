# The music file's load path, fed whole files from memory: the completeness
# check, then libopenmpt's decoder and a stretch of looped playback.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
orb_fuzz_target(music
  ${CMAKE_CURRENT_LIST_DIR}/FuzzModule.cpp
  ${ORB_TOP}/platform/midas/ModuleFile.cpp
  ${ORB_TOP}/platform/midas/ModuleRender.cpp
  ${ORB_TOP}/platform/os/WholeFile.cpp)
target_link_libraries(fuzz_music PRIVATE PkgConfig::OPENMPT)
orb_fuzz_seeds(music
  ${CMAKE_CURRENT_LIST_DIR}/ModuleSeeds.cpp
  ${ORB_TOP}/tests/music/TestModules.cpp
  ${ORB_TOP}/tools/xmwriter/XmWriter.cpp
  ${ORB_TOP}/tools/xmwriter/NoteText.cpp
  ${ORB_TOP}/tools/xmwriter/Synth.cpp
  ${ORB_TOP}/tools/xmwriter/Tune.cpp)
