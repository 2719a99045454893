/* A clean program: main returns at once. */
#asm
main::
    ld hl,1
    ret
#endasm
