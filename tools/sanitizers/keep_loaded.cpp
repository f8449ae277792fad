// Linked into every program of the sanitizer build: shared libraries stay
// loaded until the process ends. A library unloaded before the leak check
// takes its data with it, so what only it pointed to reads as leaked, and
// its code, gone, cannot be named in a report or a suppression.
extern "C" int dlclose(void*) {
  return 0;
}
