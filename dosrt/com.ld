/* A .COM file with separate code and data segments (linked as ELF, from
   which the flat file is copied out). The code is linked at
   offset 100h of CS, where DOS loads the file. The constants and data
   follow in the file from a paragraph boundary on, linked at offset 100h of
   their own segment DS = CS + __data_paragraphs, so that the first 256
   bytes of DS hold nothing a stray null pointer could damage. The
   uninitialised data follow the data in memory only; the near heap starts
   after them and the stack lies at the top of the data segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __text_end = .;
    __data_paragraphs = (__text_end - 0x100) / 16;
    . = 0x100;
    .rodata : AT(__text_end) {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    /* The character of the screen held back (pc/dos/screen_cells.h) is
       stored to for every cell drawn, so it lies far from the code, in the
       16 bytes above the stack: an emulator that translates code checks
       each store to memory near code it has run. Start-up clears it. */
    screen_held = 0xFFF0;
    __heap_start = .;
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.ctors*) *(.dtors*)
    }
}
ASSERT(__text_end <= 0x10000, "the code does not fit its 64 KB segment")
/* The stack keeps the top 36 KB of the data segment (see stdlib.cpp). */
ASSERT(__heap_start <= 0x6000, "the data leave too little of their segment for the heap")
