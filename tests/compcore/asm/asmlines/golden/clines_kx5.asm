; "c" lines: a C statement between assembly lines, closed as a block in
; its own line; empty statements give no code.
 ld a,1
 c
 c ;
 c { ; }
 ld b,2
