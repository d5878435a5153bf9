// saver-pack: makes a screensaver from a JSON manifest (a copy of the player
// with the package appended), dumps the package of an existing one, moves a
// package onto our player, and installs a screensaver for the desktop's
// screensaver daemon.
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "hack_install.h"
#include "idle_install.h"
#include "project/manifest.h"

namespace {

const char* kUsage =
    "usage: saver-pack MANIFEST.json -o OUTPUT [--player FILE] [--package-only]\n"
    "       saver-pack --dump FILE\n"
    "       saver-pack import FILE -o OUTPUT [--player FILE]\n"
    "       saver-pack install SHOW [--system] [--force] [--player FILE] [--destdir DIR]\n"
    "       saver-pack install SHOW --on-idle SECONDS [--force] [--player FILE]\n"
    "       saver-pack uninstall NAME [--system] [--destdir DIR]\n"
    "\n"
    "Makes OUTPUT, a copy of the player (the 'saver' next to this tool unless\n"
    "--player names another) with the package described by MANIFEST appended.\n"
    "Name it *.scr for a screensaver or *.exe for a stand-alone presentation.\n"
    "--package-only writes the package alone. --dump prints the header, strings\n"
    "and records of a screensaver or package as JSON.\n"
    "\n"
    "import copies the package found at the end of FILE (a Windows .scr or .exe\n"
    "too) onto the player.\n"
    "install copies SHOW to ~/.local/share/Quillmoor/screensavers/ and adds it to\n"
    "the programs: list of ~/.xscreensaver; with --system it goes to\n"
    "/usr/libexec/xscreensaver/ with a settings description in\n"
    "/usr/share/xscreensaver/config/ (--destdir puts those below DIR).\n"
    "A copy of another show (or a symbolic link) where the copy goes is\n"
    "replaced only with --force.\n"
    "--on-idle SECONDS also adds ~/.config/autostart/NAME.desktop, which starts the\n"
    "copy with the session as an idle watcher: the show plays after SECONDS without\n"
    "input (the line for sway and Hyprland is printed).\n"
    "uninstall NAME (the title or the screensaver file) undoes it.\n";

void PrintNoPackage(const std::string& file, const std::exception& e) {
  std::fprintf(stderr, "saver-pack: %s:\n%s\n", file.c_str(), e.what());
}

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
  std::string manifest, output, player, dump, destDir, command;
  std::optional<std::string> onIdle;
  bool packageOnly = false, system = false, force = false;
  int first = 1;
  if (argc > 1) {
    const std::string a = argv[1];
    if (a == "import" || a == "install" || a == "uninstall") {
      command = a;
      first = 2;
    }
  }
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "saver-pack: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-o" || a == "--output")
      output = next();
    else if (a == "--player")
      player = next();
    else if (a == "--dump")
      dump = next();
    else if (a == "--package-only")
      packageOnly = true;
    else if (a == "--system" && !command.empty())
      system = true;
    else if (a == "--force" && command == "install")
      force = true;
    else if (a == "--destdir" && !command.empty())
      destDir = next();
    else if (a == "--on-idle" && command == "install")
      onIdle = next();
    else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] != '-' && manifest.empty())
      manifest = a;
    else {
      std::fprintf(stderr, "saver-pack: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!dump.empty()) return Dump(dump);
  if (player.empty()) player = (QCoreApplication::applicationDirPath() + "/saver").toStdString();
  if (!command.empty()) {
    // The positional argument is FILE, SHOW or NAME.
    const std::string& what = manifest;
    if (what.empty() || (command == "import" && output.empty())) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const char* home = std::getenv("HOME");
    const saver::InstallPlaces places{home ? home : "", destDir, player, force};
    try {
      if (command == "import")
        saver::ImportPackage(what, player, output);
      else if (command == "install" && onIdle && system)
        throw saver::InstallError("--on-idle installs for you, not with --system");
      else if (command == "install" && onIdle)
        saver::InstallUserOnIdle(what, *onIdle, places, std::cout);
      else if (command == "install" && system)
        saver::InstallSystem(what, places, std::cout);
      else if (command == "install")
        saver::InstallUser(what, places, std::cout);
      else if (system)
        saver::UninstallSystem(what, places, std::cout);
      else
        saver::UninstallUserAndAutostart(what, places, std::cout);
    } catch (const saver::NoPackageError& e) {
      PrintNoPackage(what, e);
      return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "saver-pack: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (manifest.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const std::string title =
        QFileInfo(QString::fromStdString(output)).completeBaseName().toStdString();
    const saver::Bytes package = saver::BuildPackage(saver::LoadManifest(manifest, title));
    if (packageOnly) {
      saver::WriteFileBytes(output, package);
    } else {
      saver::WritePackagedPlayer(player, package, output);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saver-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
