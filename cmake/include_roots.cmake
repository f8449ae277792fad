# Each folder of the source is seen by a target only if the target links a
# library of that folder: a folder's headers are reached as "folder/name.h"
# through an include root of its own that holds just that folder.

# The source root, found from this file, so that a project of its own (the
# WebAssembly build of frontends/web) sees the same folders.
get_filename_component(VANTREL_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# vantrel_include_root(TARGET FOLDER): TARGET and whoever links it see FOLDER
# (relative to VANTREL_SOURCE_ROOT).
function(vantrel_include_root target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${root_name})
  set(link ${root}/${folder})
  if(NOT EXISTS ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${VANTREL_SOURCE_ROOT}/${folder} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
