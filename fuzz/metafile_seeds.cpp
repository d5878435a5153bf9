// Writes seed metafiles for the fuzzers: placeable and plain WMF, and EMF.
#include <cstdio>
#include <string>

#include "support/metafile_writer.h"

using namespace saver::test;

// Does not create folders, so both must exist beforehand; a path that cannot be opened is passed
// over.
static void Write(const std::string& path, const MetafileBytes& b) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: metafile_seeds WMF-FOLDER EMF-FOLDER\n");
    return 2;
  }
  const std::string wmf = argv[1], emf = argv[2];
  WmfWriter w(QSize(120, 80));
  w.FillRect(QRect(0, 0, 120, 80), Qt::red).Polygon({{10, 10}, {100, 20}, {60, 70}}, Qt::blue);
  // One drawing written three ways: only the arguments to Bytes change, so the files differ in
  // their framing and not in what is drawn.
  Write(wmf + "/placeable.wmf", w.Bytes(true));
  Write(wmf + "/plain.wmf", w.Bytes(false));
  Write(wmf + "/inch.wmf", w.Bytes(true, 1440));
  EmfWriter e(QSize(120, 80));
  e.FillRect(QRect(0, 0, 120, 80), Qt::green).Polygon({{10, 10}, {100, 20}, {60, 70}}, Qt::yellow);
  Write(emf + "/shapes.emf", e.Bytes());
  // No drawing calls at all, the smallest file this writer gives here.
  Write(emf + "/empty.emf", EmfWriter(QSize(16, 16)).Bytes());
  return 0;
}
