# ORB_SOURCE_DATE_EPOCH: the time the build stands for, in seconds since
# 1970 (UTC), and ORB_DATE, its day (YYYY-MM-DD), which the man pages and
# the release carry. SOURCE_DATE_EPOCH when it is set, as reproducible builds set
# it; else the last commit's date, or without git the date of the top
# CMakeLists.txt as an unpacked source archive keeps it. Set in CMake's own
# environment too, where string(TIMESTAMP) takes it from.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ORB_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE ORB_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    # A new commit configures the build again.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse
                            --path-format=absolute --git-path logs/HEAD
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND EXISTS "${head_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
  endif()
  if(NOT ORB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt ORB_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${ORB_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP ORB_DATE "%Y-%m-%d" UTC)
