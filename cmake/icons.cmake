# tovlak_icons: draws data/icons/tovlak-SIZE.png from the title page
# (scripts/make-icons.sh, `make icons`).
add_executable(tovlak_icons ${PROJECT_SOURCE_DIR}/data/icons/make_icons.cpp)
target_link_libraries(tovlak_icons PRIVATE tovlak_core)
