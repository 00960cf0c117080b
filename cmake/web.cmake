# The browser build, configured with emcmake: the same layers compiled to
# WebAssembly with the browser host instead of the headless and SDL hosts,
# and without libpng, zlib or the command shell, which a page cannot use.
# The page (index.html), its script (tovlak.js, tovlak-page.js) and
# tovlak.wasm land in the build directory, ready for any static web server.

include(cmake/layers.cmake)

# Exceptions carry the program's exit out of the game; the game's blocking
# waits become sleeps of the page through Asyncify.
set(web_flags -fexceptions)
add_compile_options(${web_flags})

tovlak_layer(tovlak_host DIRS host EXCLUDE "host/(png_writer|shell_runner|window_config)\\.cpp$")
tovlak_layer(tovlak_host_web DIRS hosts/web SEES host)
target_link_libraries(tovlak_host_web PUBLIC tovlak_host)
tovlak_layer(tovlak_platform DIRS platform SEES host)
target_link_libraries(tovlak_platform PUBLIC tovlak_host)

# The font tool runs at build time, so it is built for this machine with
# its own compiler rather than for the browser.
find_program(TOVLAK_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(make_font_host ${CMAKE_CURRENT_BINARY_DIR}/host-tools/make_font)
add_custom_command(
  OUTPUT ${make_font_host}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host-tools
  COMMAND ${TOVLAK_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}
          ${PROJECT_SOURCE_DIR}/tools/make_font.cpp -lz -o ${make_font_host}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_font.cpp ${PROJECT_SOURCE_DIR}/host/cp437.h
  COMMENT "Building the font tool for this machine")
set(TOVLAK_MAKE_FONT ${make_font_host})
include(cmake/font.cmake)

tovlak_rule_layers()

# The program without its native entry points, the headless replays and the
# timed replay.
tovlak_layer(tovlak_program DIRS program SEES screens action game platform host hosts/web
  EXCLUDE "program/(main|window_main|headless_main|headless_replay|timedemo|web_main)\\.cpp$")
target_link_libraries(tovlak_program PUBLIC tovlak_screens tovlak_host_web)

set(web_page_sources index.html tovlak-page.js)
add_executable(tovlak program/web_main.cpp)
target_link_libraries(tovlak PRIVATE tovlak_program)
# The entry point is the program layer's and sees what it sees.
target_include_directories(tovlak PRIVATE ${CMAKE_BINARY_DIR}/layers/tovlak_program)
set_target_properties(tovlak PROPERTIES SUFFIX ".js")
target_link_options(tovlak PRIVATE ${web_flags}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -lidbfs.js)
set(web_page_outputs)
foreach(page_file ${web_page_sources})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${page_file})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/hosts/web/${page_file} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/hosts/web/${page_file})
  list(APPEND web_page_outputs ${out})
endforeach()
add_custom_target(web_page ALL DEPENDS ${web_page_outputs})
