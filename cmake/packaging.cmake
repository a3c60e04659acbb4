# What an install puts in place beside the programs and the help text, and
# the Debian package of it all: `cpack -G DEB` in a build directory (the
# release preset's, for one to ship) packs what `cmake --install` installs,
# under /usr. The man pages and the changelog go compressed, as Debian
# keeps them (gzip -9n: no name or time in the header, so the bytes depend
# on the text alone), beside the terms of copying. The libraries the
# programs link are found by dpkg-shlibdeps (dpkg-dev); cpack itself needs
# the `file` program.
set(TRELVOX_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
set(trelvox_compressed)
foreach(source docs/trelvox.1 docs/rootsort.1 CHANGELOG)
  get_filename_component(name ${source} NAME)
  string(TOLOWER ${name} name)
  set(out ${TRELVOX_DOC_BUILD_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRELVOX_DOC_BUILD_DIR}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${source} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}")
  list(APPEND trelvox_compressed ${out})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${trelvox_compressed})
install(FILES ${TRELVOX_DOC_BUILD_DIR}/trelvox.1.gz ${TRELVOX_DOC_BUILD_DIR}/rootsort.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright file: who holds it and under what licence, then the licence.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE trelvox_license)
file(WRITE ${TRELVOX_DOC_BUILD_DIR}/copyright
  "trelvox and rootsort\n\nCopyright: the trelvox authors\nLicense: MIT\n\n${trelvox_license}")
install(FILES ${TRELVOX_DOC_BUILD_DIR}/copyright ${TRELVOX_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME trelvox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen sector editor for the text terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "trelvox loads a range of absolute disk sectors into one edit buffer,
shows it byte for byte, and writes it back; rootsort compacts and sorts
the root directory of a 1.44 MB floppy.")
set(CPACK_PACKAGE_CONTACT "the trelvox developers")
# The licence, by its SPDX identifier where a package format has a field for
# it, and as the file itself.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
