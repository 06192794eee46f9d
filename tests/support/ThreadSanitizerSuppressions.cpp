// Linked into every test program of the thread-sanitizer build only, and into the Qt programs the
// tests start as processes of their own (tramox-console, console_child), whose Qt is as blind.
//
// Debian's Qt is not built with the sanitizer, and its mutexes and semaphores wait on futexes
// rather than through pthread calls, so the sanitizer cannot see the locks that
// QCoreApplication::postEvent holds around its event list, or those with which the painter hands
// image work to its own threads, and reports Qt's own memory as raced. Only reports whose stacks
// reach into Qt's core or GUI library are dropped; this project's own threads and data are still
// checked.
//
// The painter's pooled threads allocate and free through glib, whose allocator hands memory
// between threads under its own futex-based locks, as blind to the sanitizer as Qt's. This
// project calls no glib function itself; glib is reached only through Qt.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n"
           "race:libglib-2.0.so.0\n";
}
