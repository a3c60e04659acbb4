# The tests of the scripts and of the packages, run by CTest as shell
# scripts from testing/scripts/. Exit status 77 skips a test; the script
# says why on its standard error.
foreach(test_name make_samples program_presets run_dos shellcheck sudo_scripts)
  add_test(NAME script.${test_name}
           COMMAND ${CMAKE_SOURCE_DIR}/testing/scripts/${test_name}_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(script.${test_name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()

# The Debian package of this build directory.
add_test(NAME script.deb_package
         COMMAND ${CMAKE_SOURCE_DIR}/testing/scripts/deb_package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(script.deb_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
