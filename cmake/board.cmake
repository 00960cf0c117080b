# The board server, tovlak-board: HTTP (Boost.Beast), storage (SQLite and
# PostgreSQL), tickets signed with OpenSSL's HMAC, JSON (nlohmann). A library
# of its own above the board's verdict, so the game links none of this.
# Its packages are those of scripts/deps/board.list: a build with the tests
# needs them, as does one that asks for the board (TOVLAK_BOARD_REQUIRED, the
# Debian package's); a build of the game alone (make run) goes without it.
include(GNUInstallDirs)
option(TOVLAK_BOARD_REQUIRED "Fail when the board server's packages are missing" OFF)
# The board server is no game: /usr/bin, where the game may go to /usr/games.
set(TOVLAK_BOARD_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where tovlak-board is installed, under the prefix")
find_package(Boost 1.74 QUIET)
find_package(Threads QUIET)
find_package(SQLite3 QUIET)
find_package(PostgreSQL QUIET)
find_package(OpenSSL QUIET)
find_package(nlohmann_json 3 QUIET)
if(NOT (Boost_FOUND AND Threads_FOUND AND SQLite3_FOUND AND PostgreSQL_FOUND AND OpenSSL_FOUND AND nlohmann_json_FOUND))
  if(BUILD_TESTING OR TOVLAK_BOARD_REQUIRED)
    message(FATAL_ERROR "The board server needs the packages of scripts/deps/board.list")
  endif()
  message(STATUS "Packages of scripts/deps/board.list missing: tovlak-board is not built")
  set(TOVLAK_BOARD_BUILT OFF)
  return()
endif()
set(TOVLAK_BOARD_BUILT ON)

tovlak_layer(tovlak_board_server DIRS board/server SEES board board_protocol program screens action game platform host toolbox hosts/headless)
target_link_libraries(tovlak_board_server PUBLIC tovlak_board Boost::headers Threads::Threads
  SQLite::SQLite3 PostgreSQL::PostgreSQL OpenSSL::Crypto nlohmann_json::nlohmann_json ZLIB::ZLIB)
target_compile_definitions(tovlak_board_server PUBLIC BOOST_ASIO_NO_DEPRECATED)

add_executable(tovlak-board board/main.cpp)
target_link_libraries(tovlak-board PRIVATE tovlak_board_server)
target_include_directories(tovlak-board PRIVATE ${CMAKE_BINARY_DIR}/layers/tovlak_board_server)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(tovlak-board PRIVATE -Wl,--gc-sections)
  # With lld, --as-needed keeps only the libraries that the code left after
  # --gc-sections calls: the headless host's screenshots bring libpng in,
  # which the server itself never calls (ld.bfd would keep it).
  # Optimised at link time (cmake/lto.cmake), it is linked by ld.bfd with
  # GCC's plugin: lld takes no GCC objects.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TOVLAK_HAVE_LLD)
  if(TOVLAK_LTO_ACTIVE)
    tovlak_link_time_optimised(tovlak-board)
    target_link_options(tovlak-board PRIVATE -Wl,--as-needed)
  elseif(TOVLAK_HAVE_LLD)
    target_link_options(tovlak-board PRIVATE -fuse-ld=lld -Wl,--as-needed)
  endif()
endif()
set_source_files_properties(board/main.cpp PROPERTIES
  COMPILE_DEFINITIONS "TOVLAK_COMMIT=\"${TOVLAK_COMMIT}\"")
# Installed on its own (cmake --install BUILD --component board), so that
# installing the game needs no board build.
install(TARGETS tovlak-board RUNTIME DESTINATION ${TOVLAK_BOARD_BINDIR}
  COMPONENT board EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/data/tovlak-board.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT board EXCLUDE_FROM_ALL)
