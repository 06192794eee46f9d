// Linked into every test program of the thread-sanitizer build only.
//
// Debian's Qt is not built with the sanitizer, and its mutexes wait on futexes rather than
// through pthread calls, so the sanitizer cannot see the lock that QCoreApplication::postEvent
// holds around its event list and reports the list's own reallocation as a race. Only reports
// whose racing frames lie inside Qt's library are dropped; this project's accesses to Qt objects
// are still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so.6\n";
}
