ld a, b $ ld c, d
ld a, (ix-3)
ld (ix+5), 200
ld (hl), -128
ld hl, 4*(2+3)
pop af
sub 5
sbc hl, de
sla (ix+1)
res 0, (iy+2)
ex af, af'
jp nz, 0x1234
l: jr l
ret z
db "ab", 1
dw 0x1234
ld i, a
ex (sp), hl
halt
im 1
rst 8
rst 30h
call nz, 0x1234
in0 a, (0x10)
out (c), a
mlt de
ret nv
im 3
in0 a, (c)
