// AddressSanitizer's defaults for every fuzz target; ASAN_OPTIONS given when a target is run still
// win.
//
// Freed memory is held back from reuse so that a use after free is caught. The default holds 256 MB,
// far more than one input ever allocates, and so nearly every allocation lands on fresh memory that
// the kernel must map and ASan must fill: that doubled the cost of an execution for the targets that
// build JSON documents. 32 MB still keeps everything one execution frees.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}
