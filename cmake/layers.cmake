# The layers, top to bottom: board and the window's board client, program,
# screens, action, game, platform, host seam; the hosts implement the seam
# (README, Code map). Each layer is one library whose include path holds
# only the headers of its own folders, those of the layers below it and,
# where a rule of a lower layer calls up into a higher one, that one header
# of the higher layer. A header of a higher layer included from a lower one
# is not found, and the build fails.
#
# tovlak_layer(NAME DIRS folders... [SEES lower-folders...]
#              [HEADERS higher-headers...] [EXCLUDE regex])
# builds library NAME from the .cpp files of DIRS, with an include root in
# the build tree that links to the headers of DIRS and SEES (each folder's
# own, not those of the folders in it, which may be layers of their own)
# and to HEADERS. The root is the library's own: a layer above gets none of
# it by linking, only its own. Beside the root, NAME.layer lists what the
# root was made of and the whole include path the library compiles with,
# for the test that holds the README's code map to the build
# (tests/readme_code_map_test.cpp).
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/layers)
function(tovlak_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;SEES;HEADERS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  set(linked ${L_HEADERS})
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
  list(JOIN L_HEADERS " " headers)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/${name}.layer CONTENT
"root ${root}
dirs ${dirs}
sees ${sees}
headers ${headers}
include-path $<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,;>
")
endfunction()

# The three folders of the rules, for both builds. Their direction is the
# rules': the action pieces build on the game core, the screens on both.
# Three rules of a lower folder call up, and the game's include path holds
# just their headers, each of which declares and includes nothing else of
# its folder: the play loop runs an action piece from the catalogue
# (action/action_catalogue.h); the game core and the play loop rewrite the
# status bar (screens/status_bar.h); the keys of a moving piece start the
# boss key (screens/shell_out.h). Their definitions link in from the
# higher libraries, which CMake links as a cycle of static libraries.
function(tovlak_rule_layers)
  tovlak_layer(tovlak_game DIRS game SEES platform
    HEADERS action/action_catalogue.h screens/status_bar.h screens/shell_out.h)
  tovlak_layer(tovlak_action DIRS action SEES game platform)
  tovlak_layer(tovlak_screens DIRS screens SEES action game platform)
  target_link_libraries(tovlak_game PUBLIC tovlak_platform tovlak_action tovlak_screens)
  target_link_libraries(tovlak_action PUBLIC tovlak_game tovlak_platform)
  target_link_libraries(tovlak_screens PUBLIC tovlak_action tovlak_game tovlak_platform)
endfunction()
