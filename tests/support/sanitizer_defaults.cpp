/*
 * Sanitizer settings built into every test program, so that they hold
 * however the tests are started.  The toolkit's own caches live until exit
 * and are not leaks of ours; the suppressions name those libraries.
 */
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" PENTARI_LSAN_SUPPRESSIONS;
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
