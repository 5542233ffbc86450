// Default suppressions of the sanitizers for the GUI tests, for what happens
// inside libraries built without them: font configuration keeps caches it
// never frees, and Qt's own threads (its thread pool) synchronise through
// futexes the thread checker cannot see.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n";
}
