/* A .COM program: one 64 KB segment for code, data and stack, loaded by DOS
   at offset 100h behind the program segment prefix. */
OUTPUT_FORMAT("binary")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1400;           /* the console's scroll keeps 24 rows on the stack */
INTERRUPT_STACK_SIZE = 0x400;  /* a handler entered on a stack not ours */

SECTIONS
{
  . = 0x100;
  .text : { *(.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs before the entry point but the start-up itself. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "static storage must not need constructors")
  __image_end = .;

  .bss (NOLOAD) : ALIGN(2) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    . += INTERRUPT_STACK_SIZE;
    __interrupt_stack_top = .;
    __bss_end = .;
  }
  /* The stack grows down from the top of its own room, above static storage. */
  __stack_top = ALIGN(__bss_end, 4) + STACK_SIZE;
  ASSERT(__stack_top <= 0xFFFE, "code, data and stack do not fit one 64 KB segment")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame*) *(.debug*) *(.group) }
}
