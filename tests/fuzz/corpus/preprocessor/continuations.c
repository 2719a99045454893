// Continuations, comments, strings and nested conditionals.
#define LONG_MACRO(a, b, c) \
    do { a = b; \
         c = a; } while (0)
/* a comment
   spanning lines */ int x; // trailing
char s[] = "quote \" inside \\";
char c = '\'';
#if 1
#  if 0
     ignored "unterminated
#  else
int taken;
#  endif
#endif
#asm
    ld hl, 1234h
    ret
#endasm
int f(void) { LONG_MACRO(x, 1, x); return x; }
