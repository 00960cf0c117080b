# libFuzzer targets, one per tests/fuzz/*_fuzz.cpp. Configured by
# scripts/fuzz.sh with clang and the fuzzer instrumentation in CMAKE_CXX_FLAGS.
option(TOVLAK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TOVLAK_FUZZ)
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(source ${fuzz_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/fuzz)
    target_link_libraries(${name} PRIVATE tovlak_core)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()

  # What the board server reads of a client's request, with the server's
  # own sources for it: no HTTP, storage or workers in a fuzzer.
  if(NOT TOVLAK_BOARD_BUILT)
    message(FATAL_ERROR "board_input_fuzz needs the board server's packages (make deps-fuzz installs them)")
  endif()
  target_sources(board_input_fuzz PRIVATE
    ${PROJECT_SOURCE_DIR}/board/server/api_common.cpp ${PROJECT_SOURCE_DIR}/board/server/crypto.cpp
    ${PROJECT_SOURCE_DIR}/board/server/dates.cpp ${PROJECT_SOURCE_DIR}/board/server/names.cpp
    ${PROJECT_SOURCE_DIR}/board/server/tickets.cpp ${PROJECT_SOURCE_DIR}/board/server/forwarded_for.cpp)
  target_link_libraries(board_input_fuzz PRIVATE OpenSSL::Crypto nlohmann_json::nlohmann_json Boost::headers)
endif()
