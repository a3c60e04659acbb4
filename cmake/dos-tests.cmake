# The DOS programs built beside the Linux ones, in ${CMAKE_BINARY_DIR}/dos
# with the DOS toolchain, and the tests that run them under FreeDOS in QEMU.
# The tests skip, saying why, where QEMU or the FreeDOS floppy is missing.
include(ExternalProject)
set(DOS_BUILD_DIR ${CMAKE_BINARY_DIR}/dos)
ExternalProject_Add(dos_programs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${DOS_BUILD_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/dos-toolchain.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel
             # A warning fails the DOS build too when it fails this one.
             -DCMAKE_COMPILE_WARNING_AS_ERROR=$<BOOL:${CMAKE_COMPILE_WARNING_AS_ERROR}>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
# With zip at hand the FreeDOS package, TRELVOX.ZIP, too, for its test.
find_program(ZIP_PROGRAM zip)
if(ZIP_PROGRAM)
  # Under make, the package is made by a make of this build's own, so that
  # it shares the build's jobs.
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(dos_package_command $(MAKE) -C <BINARY_DIR> package)
  else()
    set(dos_package_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target package)
  endif()
  ExternalProject_Add_Step(dos_programs package
    COMMAND ${dos_package_command}
    DEPENDEES build DEPENDERS install ALWAYS ON)
endif()

# The emulated PC and its disks, the screen driver over it, and the pages and
# golden screens the DOS screen is compared with (drawn and read by the Linux
# tests' own code): shared by the DOS tests, the shared scenarios and the
# DOS benchmark.
add_library(dos_test_support STATIC EXCLUDE_FROM_ALL
  ${CMAKE_SOURCE_DIR}/testing/dos/dos_machine.cpp ${CMAKE_SOURCE_DIR}/testing/dos/dos_disks.cpp
  ${CMAKE_SOURCE_DIR}/testing/dos/golden_screens.cpp ${CMAKE_SOURCE_DIR}/testing/screen_driver.cpp
  ${CMAKE_SOURCE_DIR}/testing/golden_screen.cpp ${CMAKE_SOURCE_DIR}/testing/scenario_steps.cpp)
target_include_directories(dos_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(dos_test_support PUBLIC program_state GTest::gtest)
target_compile_definitions(dos_test_support PUBLIC _GNU_SOURCE
  TRELVOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TRELVOX_DOS_BUILD_DIR="${DOS_BUILD_DIR}")

file(GLOB DOS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/testing/dos/*_test.cpp)
# The tmux pane driver runs ./scripts/run-dos.sh as a user starts it.
add_executable(dos_tests ${DOS_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/testing/dos/dos_fixture.cpp
  ${CMAKE_SOURCE_DIR}/testing/tmux_session.cpp)
add_dependencies(dos_tests dos_programs)
target_link_libraries(dos_tests PRIVATE dos_test_support GTest::gtest_main)
# Emulated PCs need cores of their own: FreeDOS's boot waits on the BIOS
# clock, and emulators crowded onto a small machine's cores miss those waits.
# The test presets hand ctest this file: one emulator for every four cores
# that this build may run on (nproc: the cores of its CPU affinity, so a
# build configured under taskset or in a container of 2 cores counts 2),
# and never fewer than one.
execute_process(COMMAND nproc OUTPUT_VARIABLE host_cores OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE nproc_status)
if(NOT nproc_status EQUAL 0 OR NOT host_cores MATCHES "^[0-9]+$")
  cmake_host_system_information(RESULT host_cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
math(EXPR qemu_slots "${host_cores} / 4")
if(qemu_slots LESS 1)
  set(qemu_slots 1)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/test_resources.json
  "{\"version\": {\"major\": 1, \"minor\": 0},\n"
  " \"local\": [{\"qemu\": [{\"id\": \"0\", \"slots\": ${qemu_slots}}]}]}\n")
gtest_discover_tests(dos_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 240 RESOURCE_GROUPS qemu:1)

# The scenarios both platforms share, each run in a tmux pane and under
# FreeDOS in QEMU through one screen driver; only the QEMU runs take an
# emulator's cores.
file(GLOB SCENARIO_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/testing/scenarios/*.cpp)
add_executable(scenario_tests ${SCENARIO_SOURCES} ${CMAKE_SOURCE_DIR}/testing/tmux_session.cpp)
add_dependencies(scenario_tests dos_programs trelvox)
target_link_libraries(scenario_tests PRIVATE dos_test_support GTest::gtest_main)
target_compile_definitions(scenario_tests PRIVATE TRELVOX_BUILD_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(scenario_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "*/Qemu"
  PROPERTIES TIMEOUT 240 RESOURCE_GROUPS qemu:1)
gtest_discover_tests(scenario_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "*/Tmux")

# The portable pieces of the DOS runtime, checked against the host's C library.
add_executable(dos_runtime_tests
  dosrt/runtime_test.cpp dosrt/format.cpp dosrt/decimal_text.cpp dosrt/error_text.cpp
  dosrt/near_heap.cpp dosrt/sort.cpp)
target_include_directories(dos_runtime_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(dos_runtime_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(dos_runtime_tests DISCOVERY_TIMEOUT 60)

# The real-mode byte hash, built for the host and held to the same contract.
add_executable(dos_byte_hash_tests pc/byte_hash_test.cpp pc/dos/byte_hash.cpp)
target_include_directories(dos_byte_hash_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/pc/dos)
target_link_libraries(dos_byte_hash_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(dos_byte_hash_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "Dos")

# The moves of the extended memory block, built for the host over a fake
# XMS driver.
add_executable(dos_xms_block_tests pc/dos/xms_block_test.cpp pc/dos/xms_block.cpp)
target_include_directories(dos_xms_block_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(dos_xms_block_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(dos_xms_block_tests DISCOVERY_TIMEOUT 60)
