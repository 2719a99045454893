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
ld hl, (ix+4)
ld hl, (hl+4)
ld (hl), hl
ld hl, (sp+4)
ld iir, a
ld hl', de
ld a', b
ioi ld a, (hl)
ex (sp), hl
add sp, -2
bool ix
rr hl
mul
ret nv
ipset 2
ldp hl, (0x1234)
ljp 0x13E000
lcall xmem 0x20000
lcall root 0x1234
halt
rst 8
ioi nop
ioi ioe ld a, (hl)
ld sp', hl
bit 8, a
lcall 0x20000
