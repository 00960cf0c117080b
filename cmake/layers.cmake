# The layers, top to bottom: board and the window's board client, program,
# the rules (screens, action, game), platform, host seam; the hosts
# implement the seam (README, Code map). Each layer is one library whose
# include path holds only the headers of its own folders and those of the
# layers below it. A header of a higher layer included from a lower one is
# not found, and the build fails.
#
# tovlak_layer(NAME DIRS folders... [SEES lower-folders...] [EXCLUDE regex])
# builds library NAME from the .cpp files of DIRS, with an include root in
# the build tree that links to the headers of DIRS and SEES (each folder's
# own, not those of the folders in it, which may be layers of their own).
# The root is the library's own: a layer above gets none of
# it by linking, only its own. Beside the root, NAME.layer lists what the
# root was made of and the whole include path the library compiles with,
# for the test that holds the README's code map to the build
# (tests/readme_code_map_test.cpp).
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/layers)
function(tovlak_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;SEES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  set(linked)
  foreach(dir ${L_DIRS} ${L_SEES})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND linked ${headers})
  endforeach()
  list(REMOVE_DUPLICATES linked)
  foreach(path ${linked})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PRIVATE ${root})
  list(JOIN L_DIRS " " dirs)
  list(JOIN L_SEES " " sees)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/${name}.layer CONTENT
"root ${root}
dirs ${dirs}
sees ${sees}
include-path $<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,;>
")
endfunction()

# The rules, for both builds: the game core, the action pieces and the
# screens, one library with its three folders as parts. The written rules
# call across the three both ways (the play loop runs an action piece from
# the catalogue and rewrites the status bar, the keys of a moving piece
# start the boss key, the screens draw the arena and the pieces), so they
# are one layer rather than three joined by exceptions; it sees the
# platform and the toolbox below it and nothing above.
function(tovlak_rule_layers)
  tovlak_layer(tovlak_rules DIRS game action screens SEES platform toolbox)
  target_link_libraries(tovlak_rules PUBLIC tovlak_platform)
endfunction()
