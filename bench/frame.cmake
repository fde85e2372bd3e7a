# Frame speed: each pass of a tick and the whole tick, against the memory
# floor of the same bytes and against SDL's own palette blit.
find_package(benchmark REQUIRED)
add_executable(orb-bench
  ${CMAKE_CURRENT_LIST_DIR}/FrameBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShowPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaleBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RatioTable.cpp)
target_link_libraries(orb-bench PRIVATE orb_shell orb_vcl benchmark::benchmark PkgConfig::SDL2)
set_target_properties(orb-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
