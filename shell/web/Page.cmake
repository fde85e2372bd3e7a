# The show as a web page, alone in the build's site/ folder, to publish as it
# is: orb.html from the page here, orb.js, orb.wasm, orb.data with the two
# data files, preloaded into the page's file system, and index.html, the
# same page, for the folder's own address. The data files come from a native
# build: nothing built here runs on the build machine.
set(ORB_WEB_DATA_DIR ${PROJECT_SOURCE_DIR}/build/data CACHE PATH
    "Folder of a native build's data files, which the page preloads")
set(web_data ${ORB_WEB_DATA_DIR}/orbtune.xm ${ORB_WEB_DATA_DIR}/end.bmp)
foreach(file ${web_data})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build a native tree first (scripts/build-web.sh does)")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/orb.html ${CMAKE_CURRENT_BINARY_DIR}/orb.html @ONLY)

add_executable(orb OrbWeb.cpp)
set(site ${CMAKE_BINARY_DIR}/site)
set_target_properties(orb PROPERTIES SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${site}
  LINK_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/orb.html;${web_data};${ORB_MIDAS_WEB_JS};${CMAKE_CURRENT_LIST_DIR}/asyncify-remove.json;${CMAKE_CURRENT_LIST_DIR}/asyncify-add.json")
target_link_libraries(orb PRIVATE orb_shell orb_vcl_web orb_midas_web)
target_link_options(orb PRIVATE
  # Every wait of the show's single thread gives it back to the browser.
  # The libraries never wait, so their code is left as it is (a sixth of the
  # wasm): only the program's own may be unwound and rewound, and of the
  # standard library the std::function calls that lead into it.
  -sASYNCIFY -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_LIST_DIR}/asyncify-remove.json
  -sASYNCIFY_ADD=@${CMAKE_CURRENT_LIST_DIR}/asyncify-add.json
  # Small before fast, across the libraries' bitcode too; the show's own
  # code stays compiled as the build type says.
  -flto -Os
  # The page starts the program, and learns its exit code from Module.onExit.
  -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain -sEXIT_RUNTIME
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH
  "SHELL:--shell-file ${CMAKE_CURRENT_BINARY_DIR}/orb.html"
  "SHELL:--preload-file ${ORB_WEB_DATA_DIR}/orbtune.xm@/orbtune.xm"
  "SHELL:--preload-file ${ORB_WEB_DATA_DIR}/end.bmp@/end.bmp")
add_custom_command(TARGET orb POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${site}/orb.html ${site}/index.html VERBATIM)
