# The Debian package, built with `cpack -G DEB` in the build folder: every
# installed file in one package, its dependencies worked out by
# dpkg-shlibdeps from the programs and the library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koru98)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KORU98 maintainers <koru98@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader and full-text search for the KORU 98 conference papers")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop reader for a volume of conference papers with its own full-text\n\
retrieval engine: libvelt.so with a C interface, the command-line tool velt\n\
that indexes and searches folders of HTML papers, and the sample proceedings.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The settings file is the administrator's to change: kept on upgrade,
# removed on purge.
set(conffiles ${CMAKE_BINARY_DIR}/debian/conffiles)
file(WRITE ${conffiles} "${CMAKE_INSTALL_FULL_SYSCONFDIR}/koru98/settings.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${conffiles})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "The Debian package installs below ${CMAKE_INSTALL_PREFIX}, as this build does")
endif()
include(CPack)
