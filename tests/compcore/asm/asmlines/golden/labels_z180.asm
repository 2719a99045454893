start:: db 1
loop: dw loop, start
here: db 2 $ there: db 3
dw here, there
val: equ 0x10
db val, val*2
