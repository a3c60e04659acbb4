// The XMS driver's far entry point, called with the registers of a Regs
// record, and the program's terminate address, which gives the extended
// memory block back on every end of the program: DOS jumps there, on the
// parent's stack and after it has freed the program's conventional memory
// (whose bytes are still in place), whether the program ended by INT 21h
// 4Ch or by DOS's own abort. The handle and the driver's entry lie in the
// code segment, where the terminate entry finds them through CS.
//
// Regs: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20.

    .code16
    .text

    .globl xms_driver_call
    .type xms_driver_call, @function
xms_driver_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    movl 0(%ebp), %eax
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    pushl %ebp
    lcallw *%cs:xms_exit_driver
    popl %ebp
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .size xms_driver_call, . - xms_driver_call

    .globl xms_exit_entry
    .type xms_exit_entry, @function
xms_exit_entry:
    pushal
    movw %cs:xms_exit_handle, %dx
    testw %dx, %dx
    jz 1f
    movw $0, %cs:xms_exit_handle
    movb $0x0A, %ah
    lcallw *%cs:xms_exit_driver
1:
    popal
    ljmpw *%cs:xms_exit_previous
    .size xms_exit_entry, . - xms_exit_entry

    .globl xms_exit_handle, xms_exit_driver, xms_exit_previous
    .balign 4
xms_exit_driver:
    .long 0
xms_exit_previous:
    .long 0
xms_exit_handle:
    .word 0

    .section .note.GNU-stack, "", @progbits
