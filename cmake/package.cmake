# What `cmake --install` puts on a system, and the Debian package CPack makes of it
# (scripts/package.sh). The pages and images the program serves are compiled into it: nothing is
# read from the working folder.
include(GNUInstallDirs)

set(linux_assets ${PROJECT_SOURCE_DIR}/assets/linux)
install(TARGETS chronel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_assets}/org.chronel.Chronel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_assets}/org.chronel.Chronel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_assets}/chronel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256 512)
    install(FILES ${linux_assets}/chronel-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME chronel.png)
endforeach()
install(FILES ${linux_assets}/chronel.service DESTINATION lib/systemd/user)

# The QML modules and translations no tool can find from the shared libraries; the libraries' own
# packages come from dpkg-shlibdeps.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/runtime-packages.txt runtime_packages REGEX "^[a-z0-9]")
list(JOIN runtime_packages ", " runtime_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chronel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "countdown timers for live events, shown on any browser")
set(CPACK_PACKAGE_DESCRIPTION
    "Chronel runs the running order of a conference or a show: each talk's timer with its title, \
speaker, duration and warnings, started, paused and moved on from one window or remotely (HTTP, \
WebSocket, OSC). The displays are web browsers on the local network, fed by the program's own \
server; it takes network timecode and runs without a window on a rack machine (chronel --headless).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Chronel <equipe@chronel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_depends}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
