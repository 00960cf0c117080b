# tovlak_four_thirds: a frame saved with --shot made into the 4:3 screenshot
# the window saves (scripts/make-screenshots.sh draws the README's pictures
# with it). Built beside the program, where the script looks for it.
add_executable(tovlak_four_thirds ${PROJECT_SOURCE_DIR}/tools/four_thirds_shot.cpp)
target_link_libraries(tovlak_four_thirds PRIVATE tovlak_host)
target_include_directories(tovlak_four_thirds PRIVATE ${PROJECT_SOURCE_DIR})
# The test of the README's pictures runs the script.
if(TARGET tovlak_tests)
  add_dependencies(tovlak_tests tovlak_four_thirds)
endif()
