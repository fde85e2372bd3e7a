# Music speed: one tick's worth of sound (480 frames) from the offline
# renderer, which the capture pulls once a tick; against 10 ms of real time.
find_package(benchmark REQUIRED)
add_executable(orb-bench-music
  ${CMAKE_CURRENT_LIST_DIR}/MusicBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/music/TestModules.cpp)
target_compile_definitions(orb-bench-music PRIVATE ORB_DATA_DIR="${ORB_DATA_DIR}")
target_link_libraries(orb-bench-music PRIVATE orb_midas benchmark::benchmark)
set_target_properties(orb-bench-music PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
