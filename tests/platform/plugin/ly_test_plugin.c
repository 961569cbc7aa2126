/* A tiny library loaded at run time by the dynamic-loading tests. */
__attribute__((visibility("default"))) int LyTestPlugin_Add(int a, int b) { return a + b; }

static int g_calls;

__attribute__((visibility("default"))) int LyTestPlugin_CountCalls(void) { return ++g_calls; }
