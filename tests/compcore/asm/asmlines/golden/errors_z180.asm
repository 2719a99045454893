x equ 5
dw x
db a + b
db 1 < 2
db @FOO
db 4/0
db 5L
y:: db 0
y:: db 1
db sizeof(x)
db "abc
db 1 )
frob 3
db 'ab
dw (1+2
ld a,(ix+128)
ld a,256
ld hl,65536
db 300
ld (hl),(hl)
ld hl,@LENGTH
db ''
