# Real-mode DOS programs for a 386 or later: Debian's clang emitting 16-bit
# code that may use the 32-bit registers, and GNU ld writing flat .COM images
# through a linker script. Nothing of a host C or C++ library is used; the
# runtime in dosrt/ gives the programs what they call.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TRELVOX_DOS ON CACHE BOOL "Build the real-mode DOS programs" FORCE)

find_program(DOS_CLANG NAMES clang clang-14 REQUIRED)
find_program(DOS_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(DOS_LD NAMES ld.bfd ld REQUIRED)
find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

set(CMAKE_C_COMPILER ${DOS_CLANG})
set(CMAKE_CXX_COMPILER ${DOS_CLANGXX})
set(CMAKE_ASM_COMPILER ${DOS_CLANG})
set(CMAKE_C_COMPILER_TARGET i386-pc-none-elf)
set(CMAKE_CXX_COMPILER_TARGET i386-pc-none-elf)
set(CMAKE_ASM_COMPILER_TARGET i386-pc-none-elf)

# The compilers cannot link a test program for this target on their own.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DOS_FLAGS "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-stack-protector \
-fomit-frame-pointer -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-nostdlibinc")
set(CMAKE_C_FLAGS_INIT "${DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DOS_FLAGS} -nostdinc++")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_C_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")

# The program is linked by GNU ld itself, not by the compiler driver.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${DOS_LD} -m elf_i386 -nostdlib --gc-sections -z noexecstack <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
