# The layers, top to bottom: program, game, platform, host seam; the hosts
# implement the seam. Each layer is one library whose include path holds
# only its own folders and those of the layers below it, so a header of a
# higher layer included from a lower one is not found and the build fails.
#
# tovlak_layer(NAME DIRS folders... SEES lower-folders... [EXCLUDE regex])
# builds library NAME from the .cpp files of DIRS, with an include root in
# the build tree that links to DIRS and SEES only.
function(tovlak_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;SEES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  set(sources)
  foreach(dir ${L_DIRS} ${L_SEES})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  foreach(dir ${L_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
