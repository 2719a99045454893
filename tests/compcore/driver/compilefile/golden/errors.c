/* Two faulty assembly lines. */
#asm
main::
    frobnicate a
    ld hl,(
    ret
#endasm
