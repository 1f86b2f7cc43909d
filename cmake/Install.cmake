# Install rules and the Debian package.
#   cmake --install build --prefix P     a runnable game under P (movable: content is found
#                                        relative to the executable)
#   (cd build && cpack -G DEB)           pocketleap_VERSION_ARCH.deb
#
# P/bin/pocketleap, P/lib/pocketleap/pocketleap-frontend.so, P/share/pocketleap/ (the content),
# the desktop entry, icons, AppStream metainfo and the licence.

set(PL_APP_ID io.pocketleap.PocketLeap)

install(TARGETS pocketleap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pocketleap_frontend LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pocketleap)
# The replays are the tests' and the level tools'; the game never reads them.
install(DIRECTORY content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pocketleap
        PATTERN "replays" EXCLUDE PATTERN "appicon" EXCLUDE)
install(FILES dist/${PL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 64 128 256)
  install(FILES content/art/appicon/pocketleap-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pocketleap.png)
endforeach()
configure_file(dist/${PL_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${PL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The packages the run-time libraries live in (found by cmake/RuntimeLibraries.cmake) and the
# font the HUD draws with; dpkg-shlibdeps adds what the executable and the front-end link.
set(PL_PACKAGE_DEPENDS ${PL_RUNTIME_DEPENDS} fonts-dejavu-core)
list(JOIN PL_PACKAGE_DEPENDS ", " PL_PACKAGE_DEPENDS_TEXT)
# One line per run-time library: "SONAME PACKAGE" (read by the install test).
set(lines "")
foreach(soname package IN ZIP_LISTS PL_RUNTIME_SONAMES PL_RUNTIME_SONAME_PACKAGES)
  string(APPEND lines "${soname} ${package}\n")
endforeach()
file(WRITE "${PL_RUNTIME_DEPENDS_FILE}" "${lines}depends ${PL_PACKAGE_DEPENDS_TEXT}\n")

set(CPACK_PACKAGE_NAME pocketleap)
set(CPACK_PACKAGE_VENDOR "Pocket Leap developers")
set(CPACK_PACKAGE_CONTACT "Pocket Leap developers <developers@pocketleap.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PL_PACKAGE_DEPENDS_TEXT}")
# The summary is the first line of the package's description; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Run and double-jump through hand-built levels in eight themes; collect fruit and coins, stomp, shoot or freeze enemies, and reach the door. Bosses guard every tenth level.")
set(CPACK_STRIP_FILES ON)
include(CPack)
