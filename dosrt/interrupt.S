// dos_interrupt and dos_absolute_interrupt: load the registers of a Regs
// record, make the interrupt, store the registers back. The INT instruction
// is patched with the vector asked for (the code lies in the program's own,
// writable segment); the near jump after the patch empties the 386's
// prefetch queue. BP and the stack pointer address the record through SS,
// which no call changes, so DS and ES may hold anything meanwhile. GS is
// the screen's segment again afterwards.
//
// Regs: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20, ds 24, es 26, flags 28.

    .code16
    .text

.macro INTERRUPT name, extra_flags
    .globl \name
    .type \name, @function
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movb 24(%esp), %al
    movb %al, %cs:2f+1
    jmp 1f
1:
    movl 28(%esp), %ebp
    pushl %ebp
    movl 0(%ebp), %eax
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
    cmpw $0, 26(%ebp)
    je 3f
    movw 26(%ebp), %es
3:
    cmpw $0, 24(%ebp)
    je 2f
    movw 24(%ebp), %ds
2:
    int $0
.if \extra_flags
    // INT 25h and 26h return with RETF: the flags they pushed stay behind.
    leal 2(%esp), %esp
.endif
    pushfw
    pushl %ebp
    movl 6(%esp), %ebp
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    movl %esi, 16(%ebp)
    movl %edi, 20(%ebp)
    movw %ds, 24(%ebp)
    movw %es, 26(%ebp)
    popl %eax
    popw %ax
    movw %ax, 28(%ebp)
    addl $4, %esp
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    // GS back on the screen's cells, whatever the call did with it.
    pushw $0xB800
    popw %gs
    retl
    .size \name, . - \name
.endm

    INTERRUPT dos_interrupt, 0
    INTERRUPT dos_absolute_interrupt, 1
