/* Added to the linker's own script for a static launcher. The writable
   segment starts on a page of its own, and the arena's first block
   (.vostc_arena, zero-filled) comes after every other variable: a run's
   variables and its first allocations then share the one page that the
   kernel writes to when it zeroes the tail of the segment's file part. */
SECTIONS
{
  . = ALIGN(CONSTANT (COMMONPAGESIZE));
}
INSERT BEFORE .tdata;

SECTIONS
{
  .vostc_arena (NOLOAD) : { *(.vostc_arena) }
}
INSERT AFTER .bss;
