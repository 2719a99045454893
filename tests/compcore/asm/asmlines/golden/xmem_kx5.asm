db 1, 2
top: dw top
dw @PC
