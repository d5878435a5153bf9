// Writes the test movies: make_test_swf DIR. A 550 x 400 stage of
// #2080C0 at 12 frames/s that stops after 2 s (plain and "CWS"), and a
// #C04020 one that loops for ever.
#include <cstdio>
#include <string>

#include "support/swf_movie_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_swf DIR\n");
    return 2;
  }
  using saver::test::SwfSpec;
  const std::string dir = argv[1];
  SwfSpec stop;
  SwfSpec packed = stop;
  packed.compressed = true;
  SwfSpec loop;
  loop.rgb = 0xC04020;
  loop.stopAtEnd = false;
  const bool ok = saver::test::WriteSwf(dir + "/stop.swf", stop) &&
                  saver::test::WriteSwf(dir + "/stop_cws.swf", packed) &&
                  saver::test::WriteSwf(dir + "/loop.swf", loop);
  return ok ? 0 : 1;
}
