# The build's own picture of what each target uses, for the layering check
# (scripts/layering.sh): once every folder is read, one line per direct
# dependency of each target of the tree,
#
#   KIND <tab> FOLDER <tab> TARGET <tab> ITS FOLDER <tab> WHAT IT USES
#
# KIND "link" for a library it links (target_link_libraries, PRIVATE or not),
# "build" for a target it is built after (add_dependencies). FOLDER is where
# the target is made, from the top of the tree; ITS FOLDER is "-" for what
# the tree does not make (an imported package, a system library, a flag).
set(ORB_LINK_TABLE ${CMAKE_BINARY_DIR}/layout/links.txt)

function(orb_folder_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    orb_folder_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Where NAME is made, from the top of the tree, or "-".
function(orb_target_folder name out)
  set(folder "-")
  if(TARGET ${name})
    get_target_property(aliased ${name} ALIASED_TARGET)
    if(aliased)
      set(name ${aliased})
    endif()
    get_target_property(imported ${name} IMPORTED)
    if(NOT imported)
      get_target_property(dir ${name} SOURCE_DIR)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
      if(folder STREQUAL "")
        set(folder ".")
      endif()
    endif()
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(orb_write_link_table)
  orb_folder_targets(${PROJECT_SOURCE_DIR} targets)
  set(table "")
  foreach(target ${targets})
    orb_target_folder(${target} from)
    get_target_property(type ${target} TYPE)
    set(used)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(used ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    set(links)
    foreach(item ${used} ${interface})
      # A static library's private links reach its users as $<LINK_ONLY:...>;
      # "::@..." marks which folder named an item, and is no item itself.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR item MATCHES "-NOTFOUND$" OR item STREQUAL "")
        continue()
      endif()
      list(APPEND links ${item})
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(item ${links})
      orb_target_folder(${item} to)
      string(APPEND table "link\t${from}\t${target}\t${to}\t${item}\n")
    endforeach()
    get_target_property(after ${target} MANUALLY_ADDED_DEPENDENCIES)
    if(after)
      foreach(item ${after})
        orb_target_folder(${item} to)
        string(APPEND table "build\t${from}\t${target}\t${to}\t${item}\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE ${ORB_LINK_TABLE} "${table}")
endfunction()

# After the last folder is read, whichever way the top CMakeLists.txt ends.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL orb_write_link_table)
