# The live window against the plain SDL2 port on a virtual display:
# `cmake --build <dir> --target bench_live_ticks` runs both in turn under
# Xvfb and prints their CPU per tick, the X server's share beside each, and
# the closing picture's length and CPU share.
add_custom_target(bench_live_ticks
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/live_ticks.sh ${CMAKE_BINARY_DIR}
  DEPENDS orb orb-plain-live orb_end_picture orb-tune
  USES_TERMINAL
  VERBATIM)
