# What a Windows program of the project carries in its resources (built by
# windres from windows-program.rc.in): the program's icon, drawn by the icon
# tool at the sizes Windows picks from at each display scale; its version,
# the project's, as --version prints it; and windows-program.manifest.
#
#   orb_windows_resources(TARGET DESCRIPTION)
#
# DESCRIPTION is what Explorer and the Task Manager call the program.

# The icon file every program shares, and a target to build it by; made
# where the first program asks for it.
set(ORB_WINDOWS_ICON ${CMAKE_BINARY_DIR}/generated/windows/orb.ico)
set(orb_windows_icon_sizes 16 24 32 48 64 256)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE orb_license_text)
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" orb_copyright_line "${orb_license_text}")

function(orb_windows_resources target description)
  if(NOT TARGET orb_windows_icon)
    add_custom_command(
      OUTPUT ${ORB_WINDOWS_ICON}
      COMMAND orb-make-icon --ico ${ORB_WINDOWS_ICON} ${orb_windows_icon_sizes}
      DEPENDS orb-make-icon
      COMMENT "Drawing the Windows icon"
      VERBATIM)
    add_custom_target(orb_windows_icon DEPENDS ${ORB_WINDOWS_ICON})
  endif()
  set(version ${PROJECT_VERSION_MAJOR})
  foreach(part MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      string(APPEND version ",0")
    else()
      string(APPEND version ",${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  set(rc_version_words ${version})
  set(rc_target ${target})
  set(rc_description ${description})
  set(rc_copyright ${orb_copyright_line})
  set(rc_icon ${ORB_WINDOWS_ICON})
  set(rc_manifest ${PROJECT_SOURCE_DIR}/packaging/windows-program.manifest)
  set(rc_file "$<TARGET_FILE_NAME:${target}>")
  # The values first, then the program's file name, which is known only
  # once the build is generated.
  set(rc ${CMAKE_BINARY_DIR}/generated/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-program.rc.in ${rc}.in @ONLY)
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ORB_WINDOWS_ICON};${rc_manifest}")
  add_dependencies(${target} orb_windows_icon)
endfunction()
