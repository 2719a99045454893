#define EMPTY
#define F(x) x EMPTY
#define G(a, b) F(a) + F(b)
#define H() 42
#define REC REC + 1
#if G(1, 2) == 3
int a = G(H(), REC);
#endif
#if (1 ? 2 : 3) << 2 != 8
#warns "odd"
#endif
#use "secret.lib"
int b = sc_hidden();
