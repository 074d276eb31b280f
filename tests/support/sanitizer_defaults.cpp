/*
 * Sanitizer settings built into every test program, so that they hold
 * however the tests are started.  The toolkit's own caches live until exit
 * and are not leaks of ours; the suppressions name those libraries.
 */
/*
 * A suppression matches any frame it is given, and every allocation made in
 * a signal handler has the toolkit further down its stack.  Three frames keep
 * the toolkit's own allocations (which start inside its libraries) suppressed
 * and our leaks in sight.  For deeper allocation stacks while debugging, set
 * LSAN_OPTIONS=malloc_context_size=30.
 */
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" PENTARI_LSAN_SUPPRESSIONS ":malloc_context_size=3";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
