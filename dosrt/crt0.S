// The start of a .COM program. DOS loads the file at offset 100h of the
// program's segment, right after the PSP, with CS = DS = ES = SS, and gives
// the program all free memory. The file holds the code first and then, from
// a paragraph boundary on, the constants and data, linked to lie at offset
// 100h of a data segment of their own: the code keeps CS (up to 64 KB of
// it), and DS = ES = SS become the data segment, which holds the data, the
// near heap and the stack at its top (another 64 KB). So the program is a
// .COM file with the memory of the small model. Start-up clears the
// uninitialised data, shrinks the program's memory block to the two
// segments, so that the rest is free for far memory, and calls main(argc,
// argv) with the command tail split into words; main's result is the exit
// status. (In a freestanding build main is an ordinary C++ function,
// called by name from dos_start.)

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // PSP:0002 holds the first segment after the program's block.
    movw %cs, %bx
    movw %cs:2, %ax
    subw %bx, %ax
    cmpw $__data_paragraphs + 0x1000, %ax
    jb no_room
    addw $__data_paragraphs, %bx
    movw %bx, %cs:dos_data_segment
    movw %bx, %ds
    movw %bx, %es
    cli
    movw %bx, %ss
    // The 32-bit stack pointer of the compiled code, with its high half 0.
    movl $0xFFF0, %esp
    sti
    // GS stays on the colour text memory, the screen's cells, for the run.
    movw $0xB800, %ax
    movw %ax, %gs
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    // The screen's held character (com.ld): none.
    movl $0, screen_held
    movl $0, screen_held + 4
    movw %cs, dos_psp_segment
    // Shrink the block to the code and the data segment: ES is the PSP.
    pushw %es
    movw %cs, %ax
    movw %ax, %es
    movw $__data_paragraphs + 0x1000, %bx
    movb $0x4A, %ah
    int $0x21
    popw %es
    calll dos_start

no_room:
    // Still with DS = CS: the text lies in the code.
    movw $2, %bx
    movw $no_room_text_end - no_room_text, %cx
    movw $no_room_text, %dx
    movb $0x40, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

no_room_text:
    .ascii "Out of memory"
no_room_text_end:

    // The data segment, where code that runs with another DS (an interrupt
    // handler) finds it.
    .globl dos_data_segment
dos_data_segment:
    .word 0
