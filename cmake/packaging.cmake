# The Debian package of the Linux build: `cpack -G DEB` in a build directory
# (the release preset's, for one to ship) packs what `cmake --install` puts
# in place: both programs, the help text and the man pages, under /usr. The
# libraries the programs link are found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME trelvox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen sector editor for the text terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "trelvox loads a range of absolute disk sectors into one edit buffer, shows it byte for byte,
and writes it back; rootsort compacts and sorts the root directory of a 1.44 MB floppy.")
set(CPACK_PACKAGE_CONTACT "the trelvox developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
