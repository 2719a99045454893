/* Macros, conditionals and a library use. */
#use "mathx.lib"
#define SQUARE(x) ((x) * (x))
#define JOIN(a, b) a##b
#define TEXT(s) #s
#define LIMIT 0x7FFF

#if defined(LIMIT) && LIMIT > 100
int big = SQUARE(LIMIT);
#elif LIMIT
int small;
#else
#error "no limit"
#endif

#ifdef JOIN
int JOIN(var, 1) = 3;
#endif
#ifndef UNSET
char* name = TEXT(hello world);
#endif
#undef SQUARE
int main(void)
{
    int line = __LINE__;
    return mx_square(3) + line;
}
