// Start-up, the interrupt entry and the software interrupt of a .COM
// program in real mode. The compiled code is 32-bit code in a 16-bit segment:
// it calls with CALLL/RETL, takes its arguments 32 bits each on the stack and
// takes CS = DS = ES = SS, with the upper halves of ESP and of every pointer
// zero, and the direction flag clear.
        .code16

        .section .startup, "ax"
        .globl _start
_start:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        // Static storage starts at zero.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        xorl    %ebp, %ebp
        calll   console_startup
        calll   program_entry
        // Normal termination; the program sets no exit status of its own.
        int     $0x20

        .text

// The hardware enters here through a vector (code_address). Every register
// is kept, the program's segment is made current, the handler body runs as a
// normal function, and the interrupt returns. The compiled body needs SS to
// be the program's segment: entered on another stack (a DOS or BIOS one), it
// runs on a stack of its own; entered on ours, it goes on on it, which also
// holds when it comes again while an earlier entry is in the previous handler.
        .globl  interrupt_entry
interrupt_entry:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movw    %ss, %bx
        cmpw    %ax, %bx
        je      1f
        movl    %esp, foreign_stack
        movw    %bx, foreign_stack + 4
        movw    %ax, %ss
        movl    $__interrupt_stack_top, %esp
        calll   *interrupt_body
        lssl    foreign_stack, %esp
        jmp     2f
1:      calll   *interrupt_body
2:      popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iret

// void dos_interrupt(uint32_t n, Registers* r): INT n with the registers of
// *r in and out (ax bx cx dx si di bp ds es, 16 bits each). It goes through
// the vector as INT does: flags pushed, interrupts off, far call; the
// handler's IRET brings back the flags. No code is patched, so a handler may
// call it while the main flow is in it.
        .globl  dos_interrupt
dos_interrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movw    %sp, %bp
        xorw    %ax, %ax
        movw    %ax, %fs
        movzbw  24(%bp), %bx
        shlw    $2, %bx
        movw    28(%bp), %si
        pushw   %si                     // for the results
        pushw   %fs:2(%bx)              // the vector, as a far pointer
        pushw   %fs:(%bx)
        movw    0(%si), %ax
        movw    2(%si), %bx
        movw    4(%si), %cx
        movw    6(%si), %dx
        movw    10(%si), %di
        movw    12(%si), %bp
        movw    16(%si), %es
        pushw   14(%si)
        movw    8(%si), %si
        popw    %ds
        pushfw
        cli
        lcallw  *%ss:2(%esp)
        addw    $4, %sp
        pushw   %ds
        pushw   %bx
        pushw   %bp
        movw    %sp, %bp
        pushw   %cs
        popw    %ds
        movw    6(%bp), %bx
        movw    %ax, 0(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 16(%bx)
        popw    12(%bx)
        popw    2(%bx)
        popw    14(%bx)
        addw    $2, %sp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .bss
        .balign 4
foreign_stack:                          // ESP, then SS, as LSS loads them
        .skip   8
