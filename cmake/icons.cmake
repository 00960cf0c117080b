# tovlak_icons: draws data/icons/tovlak-SIZE.png from the title page
# (scripts/make-icons.sh, `make icons`).
add_executable(tovlak_icons ${PROJECT_SOURCE_DIR}/data/icons/make_icons.cpp)
target_link_libraries(tovlak_icons PRIVATE tovlak_core)

# The window's own icon: the 64-pixel picture compiled into the window host
# as PNG bytes, so the title bar shows what the installed icons show.
set(window_icon_png ${PROJECT_SOURCE_DIR}/data/icons/tovlak-64.png)
set(window_icon_source ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${window_icon_png})
file(READ ${window_icon_png} window_icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," window_icon_bytes "${window_icon_hex}")
file(CONFIGURE OUTPUT ${window_icon_source} CONTENT
"// Generated from data/icons/tovlak-64.png by cmake/icons.cmake.
#include \"hosts/sdl/window_icon.h\"
namespace tovlak {
const unsigned char window_icon_png[] = {${window_icon_bytes}};
const std::size_t window_icon_png_size = sizeof window_icon_png;
}  // namespace tovlak
")
target_sources(tovlak_host_sdl PRIVATE ${window_icon_source})
