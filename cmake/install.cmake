# Where `cmake --install` (and `make install`) puts the program: the binary,
# its desktop entry and AppStream metainfo, its icons in the hicolor theme
# and its man page.
include(GNUInstallDirs)

install(TARGETS tovlak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/tovlak.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.tovlak.tovlak.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/tovlak.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The icons are drawn by the program itself from its title page (make icons).
foreach(size 32 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tovlak-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tovlak.png)
endforeach()
