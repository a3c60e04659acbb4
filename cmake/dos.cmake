# The DOS build: TRELVOX.COM and ROOTSORT.COM from the same rooms as the
# Linux programs, over the DOS services of pc/dos/ and the small C and C++
# runtime of dosrt/. Included by the top-level CMakeLists.txt when the DOS
# toolchain file is in use; nothing of the Linux build (curses, the tests)
# takes part. Sources are chosen by folder: a new service is a header in pc/
# and one file in each of pc/linux/ and pc/dos/, and nothing here changes.

enable_language(ASM)
add_compile_options(-Wall -Wextra)
set(DOSRT_DIR ${CMAKE_SOURCE_DIR}/dosrt)
set(DOS_DIR ${CMAKE_SOURCE_DIR}/pc/dos)

# The runtime every program links: start-up, the C library's pieces, C++
# support, and the interrupt call. crt0 starts each program of its own.
file(GLOB DOSRT_SOURCES CONFIGURE_DEPENDS ${DOSRT_DIR}/*.cpp ${DOSRT_DIR}/*.S)
list(FILTER DOSRT_SOURCES EXCLUDE REGEX "(_test\\.cpp|/crt0\\.S)$")
add_library(dos_runtime STATIC ${DOSRT_SOURCES})
target_include_directories(dos_runtime SYSTEM PUBLIC ${DOSRT_DIR}/include)
target_include_directories(dos_runtime PUBLIC ${CMAKE_SOURCE_DIR})

# The PC and DOS services beneath the pc/ headers: the sources both builds
# compile and the real services of pc/dos/. A program takes what it calls.
file(GLOB DOS_PC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pc/*.cpp ${DOS_DIR}/*.cpp ${DOS_DIR}/*.S)
list(FILTER DOS_PC_SOURCES EXCLUDE REGEX "_test\\.cpp$")
add_library(dos_pc STATIC ${DOS_PC_SOURCES})
# pc/dos holds the headers whose content is DOS's own (the huge pointer).
target_include_directories(dos_pc PUBLIC ${DOS_DIR})
target_link_libraries(dos_pc PUBLIC dos_runtime)

# A .COM program: crt0's start first, then the objects given.
function(dos_program name)
  add_executable(${name} ${DOSRT_DIR}/crt0.S ${ARGN})
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${DOSRT_DIR}/com.ld)
  target_link_libraries(${name} PRIVATE dos_runtime)
  target_link_options(${name} PRIVATE -T ${DOSRT_DIR}/com.ld -Map=${name}.map)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${name}.COM
    COMMENT "Writing ${name}.COM")
endfunction()

# rootsort: the pass and its rooms for the directory and the boot sector,
# shared with Linux, and rootsort/dos/: the entry and DOS's absolute disk
# calls for drive A:. Of pc/dos it takes only the questions put to DOS.
file(GLOB ROOTSORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/rootsort/*.cpp
  ${CMAKE_SOURCE_DIR}/rootsort/dos/*.cpp)
list(FILTER ROOTSORT_SOURCES EXCLUDE REGEX "_test\\.cpp$")
dos_program(ROOTSORT ${ROOTSORT_SOURCES})
target_link_libraries(ROOTSORT PRIVATE dos_pc)
target_include_directories(ROOTSORT PRIVATE ${CMAKE_SOURCE_DIR}/rootsort)
target_compile_definitions(ROOTSORT PRIVATE TRELVOX_VERSION="${PROJECT_VERSION}")

# trelvox: every room of ui/, core/, disk/, tools/ and app/ over the PC's
# own services.
file(GLOB TRELVOX_ROOMS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/*.cpp ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/disk/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(FILTER TRELVOX_ROOMS EXCLUDE REGEX "(_test|/main)\\.cpp$")
dos_program(TRELVOX ${TRELVOX_ROOMS})
target_link_libraries(TRELVOX PRIVATE dos_pc)
# The help text is looked for in the current directory, then beside the program.
target_compile_definitions(TRELVOX PRIVATE TRELVOX_VERSION="${PROJECT_VERSION}"
  TRELVOX_HELP_RELDIR="." TRELVOX_HELP_DIR=".")

# The texts for DOS beside the programs: the help text TRELVOX reads, the
# user's text, the licence and the changes of the package, each made by
# scripts/dos-text.sh from its source.
set(dos_texts)
foreach(pair "data/tvhelp-dos.txt:TVHELP.TXT" "docs/trelvox-dos.txt:TRELVOX.TXT" "LICENSE:LICENSE.TXT"
             "CHANGELOG:CHANGES.TXT")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 dos_name)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${dos_name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/dos-text.sh ${CMAKE_SOURCE_DIR}/${source}
            ${CMAKE_BINARY_DIR}/${dos_name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/scripts/dos-text.sh
    COMMENT "Writing ${dos_name}")
  list(APPEND dos_texts ${CMAKE_BINARY_DIR}/${dos_name})
endforeach()
add_custom_target(DOS_TEXTS ALL DEPENDS ${dos_texts})

# For the DOS tests (testing/dos/com/): the 40-column colour mode with a few
# known cells, which the FreeDOS floppy has no MODE command to set.
dos_program(MODE40 testing/dos/com/mode40.cpp)
# A program that stays resident with a typed number of paragraphs, which
# moves the next program DOS loads up in memory.
dos_program(STAYRES testing/dos/com/stayres.cpp)
# A program that takes all far memory and ends without giving it back.
dos_program(XMSTAKE testing/dos/com/xmstake.cpp)
target_link_libraries(XMSTAKE PRIVATE dos_pc)
# And the 50-line screen, which MODE CON LINES=50 would set.
dos_program(MODE50 testing/dos/com/mode50.cpp)

# The DOS benchmark: the page change, the search and the load against their
# floors. It links every room but the entry, as TRELVOX does.
set(TVBENCH_ROOMS ${TRELVOX_ROOMS})
list(FILTER TVBENCH_ROOMS EXCLUDE REGEX "/dos_main\\.cpp$")
dos_program(TVBENCH bench/dos/tvbench.cpp ${TVBENCH_ROOMS})
target_link_libraries(TVBENCH PRIVATE dos_pc)
target_compile_definitions(TVBENCH PRIVATE TRELVOX_VERSION="${PROJECT_VERSION}"
  TRELVOX_HELP_RELDIR="." TRELVOX_HELP_DIR=".")

# draw_page writes every cell of a page: its loop gets the cells' accesses
# (pc/dos/screen_cells.h) inlined, which -Os would leave as calls.
set_source_files_properties(${CMAKE_SOURCE_DIR}/core/page_view.cpp
  PROPERTIES COMPILE_OPTIONS "-mllvm;-inline-threshold=300")

include(${CMAKE_CURRENT_LIST_DIR}/dos-package.cmake)
