# Debian's hardening flags, as dpkg-buildflags gives them for a package
# with every hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all,
# unless it is set): the strong stack protector, stack-clash protection,
# checked C library calls (_FORTIFY_SOURCE), format checks, relocations
# read-only and bound at start (-z relro -z now), and the build's folder
# mapped away from what the objects record. The optimisation and debug
# flags stay the build type's own.
find_program(ORB_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ORB_DPKG_BUILDFLAGS)
  return()
endif()
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  set(maint_options "hardening=+all")
endif()
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  # From the top of the tree, which the file-prefix map is made for.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options}
            ${ORB_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O[0-3s]?)$")
  set(debian_${kind} ${flags})
endforeach()
add_compile_options(${debian_CPPFLAGS} "$<$<COMPILE_LANGUAGE:C>:${debian_CFLAGS}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${debian_CXXFLAGS}>")
add_link_options(${debian_LDFLAGS})
