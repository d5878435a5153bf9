// saver-pack: makes a screensaver from a JSON manifest (a copy of the player
// with the package appended), or dumps the package of an existing one.
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

#include "manifest.h"

namespace {

const char* kUsage =
    "usage: saver-pack MANIFEST.json -o OUTPUT [--player FILE] [--package-only]\n"
    "       saver-pack --dump FILE\n"
    "\n"
    "Makes OUTPUT, a copy of the player (the 'saver' next to this tool unless\n"
    "--player names another) with the package described by MANIFEST appended.\n"
    "Name it *.scr for a screensaver or *.exe for a stand-alone presentation.\n"
    "--package-only writes the package alone. --dump prints the header, strings\n"
    "and records of a screensaver or package as JSON.\n";

int Dump(const std::string& file) {
  saver::Package p;
  switch (saver::ReadPackageFile(file, p, true)) {
    case saver::ReadStatus::CannotOpen:
      std::fprintf(stderr, "saver-pack: cannot open %s\n", file.c_str());
      return 1;
    case saver::ReadStatus::Damaged:
      std::fprintf(stderr, "saver-pack: %s holds no readable package (missing or damaged)\n",
                   file.c_str());
      return 1;
    case saver::ReadStatus::Ok: break;
  }
  std::cout << saver::DumpPackageJson(p);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string manifest, output, player, dump;
  bool packageOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "saver-pack: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-o" || a == "--output") output = next();
    else if (a == "--player") player = next();
    else if (a == "--dump") dump = next();
    else if (a == "--package-only") packageOnly = true;
    else if (a == "-h" || a == "--help") { std::fputs(kUsage, stdout); return 0; }
    else if (!a.empty() && a[0] != '-' && manifest.empty()) manifest = a;
    else {
      std::fprintf(stderr, "saver-pack: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!dump.empty()) return Dump(dump);
  if (manifest.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const std::string title = QFileInfo(QString::fromStdString(output)).completeBaseName().toStdString();
    const saver::Bytes package = saver::BuildPackage(saver::LoadManifest(manifest, title));
    if (packageOnly) {
      saver::WriteFileBytes(output, package);
    } else {
      if (player.empty())
        player = (QCoreApplication::applicationDirPath() + "/saver").toStdString();
      saver::WritePackagedPlayer(player, package, output);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saver-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
