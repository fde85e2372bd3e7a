# orb-<version>-windows-x64.zip: one folder of that name, holding the
# programs and the screen saver, stripped, with the data beside them, where
# they look for it, and a short README (in CR LF lines, as Notepad has
# them).
set(zip_name orb-${PROJECT_VERSION}-windows-x64)
set(zip_stage ${CMAKE_CURRENT_BINARY_DIR}/zip)
set(zip_dir ${zip_stage}/${zip_name})
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
# The step runs in the stage, which must be there before its first run.
file(MAKE_DIRECTORY ${zip_stage})
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  @ONLY NEWLINE_STYLE CRLF)

# What the folder holds, one a line: the programs by target, then the rest.
set(zip_programs
  orb
  orb-capture
  orb-scr
)
set(zip_files
  ${ORB_DATA_DIR}/orbtune.xm
  ${ORB_DATA_DIR}/end.bmp
  ${CMAKE_CURRENT_BINARY_DIR}/README.txt
)

set(zip_program_files)
set(zip_stripped)
foreach(program ${zip_programs})
  list(APPEND zip_program_files $<TARGET_FILE:${program}>)
  list(APPEND zip_stripped ${zip_dir}/$<TARGET_FILE_NAME:${program}>)
endforeach()
# The folder is made anew, so that nothing a change drops stays in it.
add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_program_files} ${zip_files} ${zip_dir}
  COMMAND ${CMAKE_STRIP} ${zip_stripped}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip -- ${zip_name}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_programs} ${zip_files} orb-tune orb_end_picture
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(orb_windows_zip ALL DEPENDS ${zip_file})
