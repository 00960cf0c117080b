# Link-time optimisation of the verdict: the board server and the
# benchmarks. A replay's hot paths cross the libraries in small calls (the
# rules into the platform's drawing and clock, the platform into the host's)
# that only an optimiser seeing the whole program can inline; with it, and
# the core libraries built at -O3, the verdict takes about a third less time.
# The core libraries carry both the optimiser's code and their machine code
# (fat objects), so the tests and the window link them as ever, and only the
# programs that ask for it (tovlak_link_time_optimised) are optimised whole.
# GCC only, in every build but Debug and MinSizeRel (the Debian package's,
# of type None, too), and not under the sanitizers, whose builds aim at
# reports rather than speed.
option(TOVLAK_LTO "Optimise the board server and the benchmarks at link time" ON)
set(TOVLAK_LTO_ACTIVE OFF)
if(TOVLAK_LTO AND NOT TOVLAK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|MinSizeRel)$")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT lto_supported LANGUAGES CXX)
  if(lto_supported)
    set(TOVLAK_LTO_ACTIVE ON)
  endif()
endif()

if(TOVLAK_LTO_ACTIVE)
  foreach(lib tovlak_toolbox tovlak_host tovlak_host_headless tovlak_platform tovlak_rules tovlak_program
      tovlak_board)
    target_compile_options(${lib} PRIVATE -O3 -flto=auto -ffat-lto-objects)
  endforeach()
endif()

# The program linked with the libraries above optimised as one.
function(tovlak_link_time_optimised target)
  if(TOVLAK_LTO_ACTIVE)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
endfunction()
