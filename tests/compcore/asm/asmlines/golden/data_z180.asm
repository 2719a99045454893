db "ab", 1
dw 0x1234
db 0x1B, 101b, 1Bh, 'a'
dw 'ab', 4*(2+3), -1
db 1 << 33, 7/2, 7%2, ~0
dw 0x10b0 $ db 2 $ db 3
x: equ 0x2345
dw x, x+1
db x & 0xFF, x >> 8
