# The plain yardsticks: the show's frames made by straightforward single-
# threaded passes, as a raw capture and as a plain SDL2 port of the live
# window; and the check that they make the very frames the show makes.
add_library(orb_plain STATIC
  ${CMAKE_CURRENT_LIST_DIR}/plain/PlainShow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain/PlainStages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain/PlainGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain/PlainRaster.cpp)
target_link_libraries(orb_plain PUBLIC orb_geometry)

add_executable(orb-plain-capture ${CMAKE_CURRENT_LIST_DIR}/plain/PlainCapture.cpp)
target_link_libraries(orb-plain-capture PRIVATE orb_plain)
set_target_properties(orb-plain-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The tick log is the live window's own, so that both are read alike.
add_executable(orb-plain-live ${CMAKE_CURRENT_LIST_DIR}/plain/PlainLive.cpp)
target_link_libraries(orb-plain-live PRIVATE orb_plain orb_vcl_live PkgConfig::SDL2
                      PkgConfig::OPENMPT)
set_target_properties(orb-plain-live PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# A cheap guard of the yardstick: its first 200 frames are the show's.
if(ORB_TESTS)
  add_test(NAME bench_plain_frames
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/same_frames.sh ${CMAKE_BINARY_DIR} 200)
  set_tests_properties(bench_plain_frames PROPERTIES TIMEOUT 120)
endif()
