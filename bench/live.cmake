# The live window's timing on a virtual display: `cmake --build <dir> --target
# bench_live_ticks` runs the show once under Xvfb and prints the tick period,
# lateness, CPU time and the closing drain's length.
add_custom_target(bench_live_ticks
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/live_ticks.sh ${CMAKE_BINARY_DIR}
  DEPENDS orb orb_end_picture orb-tune
  USES_TERMINAL
  VERBATIM)
