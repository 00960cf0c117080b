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
endif()
