// The entry points DOS calls: INT 24h, its critical-error call, and INT 23h,
// Ctrl+C and Ctrl+Break.
//
// DOS calls INT 24h on its own stack, with DS and ES its own, AH the flags of
// the failing operation, AL the drive of a disk error, DI the error code and
// BP:SI the device header. The compiled code needs DS = ES = SS = the
// program's data segment and GS = B800h, the screen's cells, so the entry
// saves every register, moves to a stack of its own in the data segment,
// calls crit_dispatch(AX, DI) and returns its answer in AL with everything
// else as DOS left it.
//
// INT 23h returns at once with IRET: DOS then goes on with the call during
// which it saw the key, and the program is not ended.

    .code16
    .text

    .globl dos_int24_entry
    .type dos_int24_entry, @function
dos_int24_entry:
    pushal
    pushw %ds
    pushw %es
    pushw %gs
    movw %ss, %cs:saved_ss
    movl %esp, %cs:saved_esp
    movw %cs:dos_data_segment, %bx
    cli
    movw %bx, %ss
    movl $crit_stack_top, %esp
    sti
    movw %bx, %ds
    movw %bx, %es
    movw $0xB800, %bx
    movw %bx, %gs
    movzwl %di, %edi
    pushl %edi
    movzwl %ax, %eax
    pushl %eax
    calll crit_dispatch
    cli
    movw %cs:saved_ss, %ss
    movl %cs:saved_esp, %esp
    sti
    // The answer goes where POPAL takes AL from: the saved EAX, the last of
    // the eight doublewords above DS, ES and GS.
    movb %al, %ss:34(%esp)
    popw %gs
    popw %es
    popw %ds
    popal
    iretw
    .size dos_int24_entry, . - dos_int24_entry

    .globl dos_int23_entry
    .type dos_int23_entry, @function
dos_int23_entry:
    iretw
    .size dos_int23_entry, . - dos_int23_entry

saved_ss:
    .word 0
saved_esp:
    .long 0

    .bss
    .balign 4
crit_stack:
    .space 4096
crit_stack_top:

    .section .note.GNU-stack, "", @progbits
