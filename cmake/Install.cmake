# cmake --install and cpack -G DEB: what a board's server gets, under any
# prefix. Nothing of the tests or the build goes in.
install(TARGETS qel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS PKZIP PKUNZIP SCAN RUNTIME DESTINATION ${QEL_INSTALL_TOOLS_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/scan/signatures/ DESTINATION ${QEL_INSTALL_SIGNATURES_DIR}
        FILES_MATCHING PATTERN "*.hdb" PATTERN "*.hsb" PATTERN "*.ndb")
install(FILES ${QEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel)
# The verifier page and the mark's format, for a board to publish.
install(FILES ${PROJECT_SOURCE_DIR}/web/verify.html ${PROJECT_SOURCE_DIR}/docs/MARK.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel)

# The Debian package: cpack -G DEB in the build directory makes qel_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "QEL's sysop <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamps, comments and virus-scans a bulletin board's ZIP archives")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "QEL is a full-screen text-mode utility for bulletin-board operators. It stamps
each ZIP archive of an upload directory with the board's authenticity mark,
adds the board's advertisement file, sets the archive comment and virus-scans
the contents with ClamAV; qel --batch does the same unattended, for upload
hooks. It ships its own PKZIP, PKUNZIP and SCAN.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the binaries link, found by dpkg-shlibdeps; SCAN needs
# ClamAV's programs (clamscan at least), and works best with its daemon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "clamav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "clamav-daemon, clamav-freshclam, ncurses-term")
include(CPack)
