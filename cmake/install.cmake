# Where `cmake --install` (and `make install`) puts the program: the binary,
# its desktop entry, its icons in the hicolor theme and its man page.
include(GNUInstallDirs)

install(TARGETS tovlak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/tovlak.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/tovlak.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size 32 64 128 256)
  set(icon ${PROJECT_SOURCE_DIR}/data/icons/tovlak-${size}.png)
  # The icons are drawn by the program itself (scripts/make-icons.sh);
  # a checkout without them still installs everything else.
  if(EXISTS ${icon})
    install(FILES ${icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tovlak.png)
  endif()
endforeach()
