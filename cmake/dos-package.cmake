# The FreeDOS package of the DOS build: `cmake --build --preset dos --target
# package` writes TRELVOX.ZIP beside the programs (scripts/dos-package.sh;
# it needs zip), of the programs and the texts for DOS beside them. Not part
# of the default build.
add_custom_target(package
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/dos-package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          ${PROJECT_VERSION}
  BYPRODUCTS ${CMAKE_BINARY_DIR}/TRELVOX.ZIP
  COMMENT "Writing TRELVOX.ZIP"
  VERBATIM)
add_dependencies(package TRELVOX ROOTSORT DOS_TEXTS)
