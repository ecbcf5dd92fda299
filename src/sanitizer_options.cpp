// Defaults for sanitizer builds of the program and the test programs. Leak
// detection is off: the GUI kit keeps allocations for the life of the
// process, which are not leaks of ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
