align 4
align even
db 1
align odd
align 1
align 0
align -2
