// A library the program-files tests load by a relative name, to ask its
// path of an address inside it.
extern "C" __attribute__((visibility("default"))) int ModulePathFixture() { return 1; }
