// A stand-in for a plug-in someone left beside a screensaver: loading it
// leaves a mark in the file $PLANTED_MARK names, which the tests look for.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void LeaveMark() {
  const char* mark = std::getenv("PLANTED_MARK");
  if (!mark) return;
  if (std::FILE* f = std::fopen(mark, "a")) {
    std::fputs("plug-in loaded\n", f);
    std::fclose(f);
  }
}
