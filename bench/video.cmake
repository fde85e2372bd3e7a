# The video export's quality and speed: a frame's red kept and mean error,
# for bench/video_export.sh.
add_executable(orb-video-quality ${CMAKE_CURRENT_LIST_DIR}/VideoQuality.cpp)
set_target_properties(orb-video-quality PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
