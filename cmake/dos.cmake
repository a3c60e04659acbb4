# The DOS build: TRELVOX.COM and ROOTSORT.COM from the same rooms as the
# Linux programs, over the DOS services and the small C runtime of pc/dos/.
# Included by the top-level CMakeLists.txt when the DOS toolchain file is in
# use; nothing of the Linux build (curses, the tests) takes part.

enable_language(ASM)
add_compile_options(-Wall -Wextra)
set(DOS_DIR ${CMAKE_SOURCE_DIR}/pc/dos)

# The runtime both programs link: start-up, the C library's pieces, C++
# support, and the interrupt call.
add_library(dos_runtime STATIC
  ${DOS_DIR}/interrupt.S
  ${DOS_DIR}/start.cpp
  ${DOS_DIR}/string.cpp
  ${DOS_DIR}/stdio.cpp
  ${DOS_DIR}/stdlib.cpp
  ${DOS_DIR}/cxx_support.cpp
  ${DOS_DIR}/format.cpp
  ${DOS_DIR}/decimal_text.cpp
  ${DOS_DIR}/error_text.cpp
  ${DOS_DIR}/near_heap.cpp
  ${DOS_DIR}/sort.cpp)
target_include_directories(dos_runtime SYSTEM PUBLIC ${DOS_DIR}/include)
target_include_directories(dos_runtime PUBLIC ${CMAKE_SOURCE_DIR})

# The reading of drive values and partition entries, as the Linux build has it.
add_library(drive_values STATIC ${CMAKE_SOURCE_DIR}/pc/drive_value.cpp)
target_link_libraries(drive_values PUBLIC dos_runtime)

# A .COM program: crt0's start first, then the objects given.
function(dos_program name)
  add_executable(${name} ${DOS_DIR}/crt0.S ${ARGN})
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${DOS_DIR}/com.ld)
  target_link_libraries(${name} PRIVATE dos_runtime)
  target_link_options(${name} PRIVATE -T ${DOS_DIR}/com.ld -Map=${name}.map)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${name}.COM
    COMMENT "Writing ${name}.COM")
endfunction()

# rootsort: the pass and its rooms for the directory and the boot sector, as
# on Linux, over DOS's absolute disk calls for drive A:.
dos_program(ROOTSORT
  rootsort/dos/main.cpp
  rootsort/dos/floppy_sectors.cpp
  rootsort/rootsort_pass.cpp
  rootsort/root_dir.cpp
  rootsort/boot_sector.cpp)
target_include_directories(ROOTSORT PRIVATE ${CMAKE_SOURCE_DIR}/rootsort)

# trelvox: every room of core/, ui/, disk/ and tools/, the PC's own services
# beneath the pc/ headers, and the pc/ sources that hold nothing of Linux.
file(GLOB TRELVOX_ROOMS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.cpp
  ${CMAKE_SOURCE_DIR}/disk/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.cpp)
list(FILTER TRELVOX_ROOMS EXCLUDE REGEX "(_test|/main)\\.cpp$")
dos_program(TRELVOX
  ${TRELVOX_ROOMS}
  pc/console_device.cpp
  pc/path_split.cpp
  ${DOS_DIR}/crit_entry.S
  ${DOS_DIR}/pc_console.cpp
  ${DOS_DIR}/crit_hook.cpp
  ${DOS_DIR}/bios_disk.cpp
  ${DOS_DIR}/dos_absolute_disk.cpp
  ${DOS_DIR}/dos_version.cpp
  ${DOS_DIR}/dos_disk_reset.cpp
  ${DOS_DIR}/signal_hold.cpp
  ${DOS_DIR}/shared_disk.cpp
  ${DOS_DIR}/byte_hash.cpp
  ${DOS_DIR}/dos_file.cpp
  pc/dos_file_text.cpp
  ${DOS_DIR}/dos_find.cpp
  ${DOS_DIR}/far_memory.cpp
  ${DOS_DIR}/far_file.cpp
  ${DOS_DIR}/program_path.cpp)
target_include_directories(TRELVOX PRIVATE ${DOS_DIR})
# The help text is looked for in the current directory, then beside the program.
target_compile_definitions(TRELVOX PRIVATE TRELVOX_VERSION="${PROJECT_VERSION}"
  TRELVOX_HELP_RELDIR="." TRELVOX_HELP_DIR=".")

# For the DOS tests (testing/dos/com/): the 40-column colour mode with a few
# known cells, which the FreeDOS floppy has no MODE command to set.
dos_program(MODE40 testing/dos/com/mode40.cpp)

# The DOS benchmark: the page change and the search against plain loops.
# It links the rooms it times and the PC console.
dos_program(TVBENCH
  bench/dos/tvbench.cpp
  core/editor_state.cpp core/page_view.cpp ui/console.cpp
  pc/console_device.cpp
  ${DOS_DIR}/pc_console.cpp
  ${DOS_DIR}/far_memory.cpp)
target_include_directories(TVBENCH PRIVATE ${DOS_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/dos-package.cmake)
