# The text fonts: the PC character set taken from Debian's console fonts
# (package console-setup-linux) at build time and compiled into tovlak_platform.
set(TOVLAK_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Directory of the PSF console fonts")
# Each glyph from the first font of its size that has it: the VGA fonts
# first, then the Latin one of the same design (å, ì, ò), then, for the few
# symbols no VGA font has (₧ ∞ ∩ ≡ ⌐), Uni2-Fixed14, from which make_font
# also draws their 8x8 glyphs, as no 8-row font has them.
set(fonts_14 ${TOVLAK_CONSOLE_FONTS}/FullGreek-VGA14.psf.gz ${TOVLAK_CONSOLE_FONTS}/Lat15-VGA14.psf.gz
    ${TOVLAK_CONSOLE_FONTS}/Uni2-Fixed14.psf.gz)
set(fonts_8 ${TOVLAK_CONSOLE_FONTS}/FullGreek-VGA8.psf.gz ${TOVLAK_CONSOLE_FONTS}/Lat15-VGA8.psf.gz)
string(REPLACE ";" "," font_14 "${fonts_14}")
string(REPLACE ";" "," font_8 "${fonts_8}")
foreach(font ${fonts_14} ${fonts_8})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} not found: install console-setup-linux (scripts/install-deps.sh)")
  endif()
endforeach()

# A cross build (the browser's) brings its own make_font built for this
# machine in TOVLAK_MAKE_FONT.
if(NOT TOVLAK_MAKE_FONT)
  add_executable(make_font tools/make_font.cpp)
  target_link_libraries(make_font PRIVATE ZLIB::ZLIB)
  target_include_directories(make_font PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set(TOVLAK_MAKE_FONT make_font)
endif()

set(font_source ${CMAKE_CURRENT_BINARY_DIR}/generated/font_data.cpp)
add_custom_command(
  OUTPUT ${font_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${TOVLAK_MAKE_FONT} ${font_source} ${font_14} ${font_8}
  DEPENDS ${TOVLAK_MAKE_FONT} ${fonts_14} ${fonts_8}
  COMMENT "Building the CP437 glyphs from the console fonts")
target_sources(tovlak_platform PRIVATE ${font_source})
