// Writes the test movies: make_test_swf DIR [PORT FILE]. A 550 x 400 stage of
// #2080C0 at 12 frames/s that stops after 2 s (plain and "CWS"), and a
// #C04020 one that loops for ever. With PORT and FILE also box.swf: the
// looping one that, on every loop, asks for FILE, for http and ws addresses
// and an XMLSocket on 127.0.0.1:PORT, and traces a forged control line.
#include <cstdio>
#include <string>

#include "support/swf_movie_writer.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make_test_swf DIR [PORT FILE]\n");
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
  bool ok = saver::test::WriteSwf(dir + "/stop.swf", stop) &&
            saver::test::WriteSwf(dir + "/stop_cws.swf", packed) &&
            saver::test::WriteSwf(dir + "/loop.swf", loop);
  if (argc == 4) {
    const std::string port = argv[2], file = argv[3];
    SwfSpec box = loop;
    box.getUrls = {{"file://" + file, "_level6"},
                   {"http://127.0.0.1:" + port + "/movie.swf", "_level7"},
                   {"http://127.0.0.1:" + port + "/page", "_blank"},
                   {"ws://127.0.0.1:" + port + "/socket", "_level8"},
                   {"saver:pointer left", "_level9"}};
    box.sockets = {{"127.0.0.1", std::stoi(port)}};
    box.traces = {"saver:pointer left", "saver:ready 1"};
    ok = ok && saver::test::WriteSwf(dir + "/box.swf", box);
  }
  return ok ? 0 : 1;
}
