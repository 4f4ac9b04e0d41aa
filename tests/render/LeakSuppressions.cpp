// Leak-checker suppressions for this test program: under an X server SDL's start-up opens D-Bus, which
// keeps a buffer for the life of the process. Nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
