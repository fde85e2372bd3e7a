# orb-<version>-windows-x64.zip: the two programs and the screen saver, stripped, with the data
# beside them, where they look for it, and a short README (in CR LF lines,
# as Notepad has them).
set(zip_name orb-${PROJECT_VERSION}-windows-x64)
set(zip_dir ${CMAKE_CURRENT_BINARY_DIR}/zip)
file(MAKE_DIRECTORY ${zip_dir})
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
set(zip_parts orb.exe orb-capture.exe orbtune.xm end.bmp README.txt orb.scr)
add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orb> $<TARGET_FILE:orb-capture>
          ${ORB_DATA_DIR}/orbtune.xm ${ORB_DATA_DIR}/end.bmp
          ${CMAKE_CURRENT_BINARY_DIR}/README.txt $<TARGET_FILE:orb-scr> ${zip_dir}
  COMMAND ${CMAKE_STRIP} ${zip_dir}/orb.exe ${zip_dir}/orb-capture.exe ${zip_dir}/orb.scr
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip -- ${zip_parts}
  WORKING_DIRECTORY ${zip_dir}
  DEPENDS orb orb-capture orb-scr orb-tune orb_end_picture ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(orb_windows_zip ALL DEPENDS ${zip_file})
