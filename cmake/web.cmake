# The browser build, configured with emcmake: the same layers compiled to
# WebAssembly with the browser host instead of the headless and SDL hosts,
# and without libpng, zlib or the command shell, which a page cannot use.
# The page's own files land in site/ of the build directory and nothing
# else does, so that serving that folder publishes no build file: the page
# (index.html), its scripts (tovlak.js, tovlak-page.js), tovlak.wasm, the
# web app manifest with its icons and the service worker that keeps them
# all for offline play.

include(cmake/layers.cmake)

# Exceptions carry the program's exit out of the game; the game's blocking
# waits become sleeps of the page through Asyncify.
set(web_flags -fexceptions)
add_compile_options(${web_flags})

tovlak_layer(tovlak_toolbox DIRS toolbox EXCLUDE "toolbox/png_file\\.cpp$")
tovlak_layer(tovlak_host DIRS host SEES toolbox EXCLUDE "host/(screen_png|shell_runner)\\.cpp$")
target_link_libraries(tovlak_host PUBLIC tovlak_toolbox)
tovlak_layer(tovlak_host_web DIRS hosts/web SEES host toolbox)
target_link_libraries(tovlak_host_web PUBLIC tovlak_host)
tovlak_layer(tovlak_platform DIRS platform SEES host toolbox)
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
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_font.cpp ${PROJECT_SOURCE_DIR}/tools/psf_font.h
          ${PROJECT_SOURCE_DIR}/host/cp437.h
  COMMENT "Building the font tool for this machine")
set(TOVLAK_MAKE_FONT ${make_font_host})
include(cmake/font.cmake)

tovlak_rule_layers()
tovlak_layer(tovlak_board_protocol DIRS board_protocol)

# The program without its native entry points, the headless replays and the
# timed replay.
tovlak_layer(tovlak_program DIRS program SEES screens action game platform host toolbox hosts/web
  EXCLUDE "program/(main|window_main|window_config|headless_main|headless_replay|timedemo|web_main|web_board)\\.cpp$")
target_link_libraries(tovlak_program PUBLIC tovlak_rules tovlak_host_web)

# Of the window's board client the page takes only the prompt for the
# player's board name, typed on the game's screen as the window asks it;
# the page's own script (tovlak-board.js) speaks to the board, with the
# board's protocol taken from the module (program/web_board.cpp).
tovlak_layer(tovlak_board_client DIRS program/board_client
  SEES board_protocol program screens action game platform host toolbox hosts/web
  EXCLUDE "program/board_client/(api|client|http|http_start|http_helper|kept_games|player_key|session|watch)\\.cpp$")
target_link_libraries(tovlak_board_client PUBLIC tovlak_program tovlak_board_protocol)

set(web_site_dir ${CMAKE_CURRENT_BINARY_DIR}/site)
add_executable(tovlak program/web_main.cpp program/web_board.cpp)
target_link_libraries(tovlak PRIVATE tovlak_board_client)
# The entry point sees what the board client's layer sees.
target_include_directories(tovlak PRIVATE ${CMAKE_BINARY_DIR}/layers/tovlak_board_client)
# tovlak.js and tovlak.wasm go straight into the site.
set_target_properties(tovlak PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${web_site_dir})
target_link_options(tovlak PRIVATE ${web_flags}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString,stringToUTF8,lengthBytesUTF8)

# The page's files as they stand in hosts/web/, and the icons of the
# manifest (the game's own, data/icons/).
set(web_site_files)
foreach(page_file index.html tovlak-page.js tovlak-scores.js tovlak-touch.js tovlak-board.js manifest.webmanifest)
  set(from ${PROJECT_SOURCE_DIR}/hosts/web/${page_file})
  set(to ${web_site_dir}/${page_file})
  add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to} DEPENDS ${from})
  list(APPEND web_site_files ${to})
endforeach()
foreach(size 192 512)
  set(from ${PROJECT_SOURCE_DIR}/data/icons/tovlak-${size}.png)
  set(to ${web_site_dir}/tovlak-${size}.png)
  add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to} DEPENDS ${from})
  list(APPEND web_site_files ${to})
endforeach()

# The site's answer at the board's address of its all-time board: served by
# a plain web server, it tells the page that no board serves it (a board
# answers that address itself). The service worker does not keep it, so
# that a board's own answer always comes from the network.
set(web_no_board ${web_site_dir}/api/boards/all)
add_custom_command(OUTPUT ${web_no_board}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/hosts/web/no-board.json ${web_no_board}
  DEPENDS ${PROJECT_SOURCE_DIR}/hosts/web/no-board.json)

# The service worker keeps every file of the site in a cache named for the
# build: a digest of all of them, so that any change makes a new worker and
# the browser takes the new build.
set(web_worker ${web_site_dir}/tovlak-sw.js)
set(web_cached ${web_site_files} ${web_site_dir}/tovlak.js ${web_site_dir}/tovlak.wasm)
string(REPLACE ";" "|" web_cached_names "${web_cached}")
add_custom_command(OUTPUT ${web_worker}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/hosts/web/tovlak-sw.js -DOUT=${web_worker}
          -DFILES=${web_cached_names} -P ${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake
  VERBATIM
  DEPENDS ${web_site_files} tovlak ${PROJECT_SOURCE_DIR}/hosts/web/tovlak-sw.js
          ${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake)
add_custom_target(web_page ALL DEPENDS ${web_site_files} ${web_worker} ${web_no_board})
