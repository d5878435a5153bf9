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
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"
#include "hack_install.h"
#include "idle_install.h"
#include "package_import.h"
#include "project/manifest.h"

namespace {

// Goes to stdout with exit status 0 for --help, and to stderr with status 2 when the command line
// is wrong. Failures of the work itself return 1 without it.
const char* kUsage =
    "usage: saver-pack MANIFEST.json -o OUTPUT [--player FILE] [--package-only]\n"
    "       saver-pack --dump FILE\n"
    "       saver-pack import FILE -o OUTPUT [--player FILE]\n"
    "       saver-pack install SHOW [--system] [--force] [--player FILE] [--destdir DIR]\n"
    "       saver-pack install SHOW --on-idle SECONDS [--force] [--player FILE]\n"
    "       saver-pack uninstall NAME [--system] [--destdir DIR]\n"
    "       saver-pack --help | --version\n"
    "\n"
    "Makes OUTPUT, a copy of the player (the 'saver' next to this tool unless\n"
    "--player names another) with the package described by MANIFEST appended.\n"
    "Name it *.scr for a screensaver or *.exe for a stand-alone presentation\n"
    "(-o and --output are the same).\n"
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
  // The two kinds of failure need different words: a file that cannot be opened says nothing about
  // whether it holds a package.
  if (auto r = saver::ReadPackageFile(file, p, true); !r) {
    if (r.failure().kind == saver::Failure::Kind::CannotOpen)
      std::fprintf(stderr, "saver-pack: cannot open %s\n", r.message().c_str());
    else
      std::fprintf(stderr, "saver-pack: %s holds no readable package (missing or damaged): %s\n",
                   file.c_str(), r.message().c_str());
    return 1;
  }
  std::cout << saver::DumpPackageJson(p);
  return 0;
}

// The options of each command line: those of making a screensaver, and
// those the commands add.
saver::CommandLine PackOptions(const std::string& command) {
  // The value true marks an option that takes a value. --system and --destdir exist only after a
  // command word, --force and --on-idle only after install; anywhere else they are unknown options
  // and so a fault.
  std::vector<saver::CommandOption> options = {
      {{"-o", "--output"}, true}, {{"--player"}, true}, {{"--dump"}, true},
      {{"--package-only"}},       {{"-h", "--help"}},   {{"--version"}},
  };
  if (!command.empty()) options.insert(options.end(), {{{"--system"}}, {{"--destdir"}, true}});
  if (command == "install") options.insert(options.end(), {{{"--force"}}, {{"--on-idle"}, true}});
  return saver::CommandLine(std::move(options), saver::CommandLine::Unknown::Fault, 1);
}

// The last value given, or "" (an empty value counts as none).
std::string Last(const saver::CommandLine& line, std::string_view name) {
  // A repeated option is not an error: with --player a --player b the result is b.
  const std::vector<std::string>& v = line.Values(name);
  return v.empty() ? "" : v.back();
}

// import, install and uninstall of `what`: FILE, SHOW or NAME.
int RunCommand(const std::string& command, const std::string& what, const std::string& output,
               const std::optional<std::string>& onIdle, bool system,
               const saver::InstallPlaces& places) {
  try {
    // The order of the tests matters. --on-idle together with --system must be refused before
    // either is looked at alone, and the plain install is what remains after both. Uninstall has
    // no --on-idle: without --system it looks for an autostart entry each time.
    if (command == "import")
      saver::ImportPackage(what, places.player, output);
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
    // Caught before std::exception, which would take it too, because its text is the player's own
    // and is printed below the file name.
    PrintNoPackage(what, e);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saver-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}

// OUTPUT: the player with the package of MANIFEST, or the package alone.
int Make(const std::string& manifest, const std::string& output, const std::string& player,
         bool packageOnly) {
  try {
    // The title for a manifest that gives none: only the folder and the last suffix go, so
    // out/My.Show.scr gives My.Show.
    const std::string title =
        QFileInfo(QString::fromStdString(output)).completeBaseName().toStdString();
    // The package is complete in memory before OUTPUT is touched, so a bad manifest or an
    // unreadable picture leaves an existing file as it was.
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

}  // namespace

int main(int argc, char** argv) {
  // applicationDirPath() below needs this object to exist.
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Only the first argument can be a command, and it is then never a manifest: a manifest file
  // named install has to be given as ./install.
  const bool hasCommand = !args.empty() &&
                          (args[0] == "import" || args[0] == "install" || args[0] == "uninstall");
  const std::string command = hasCommand ? args[0] : "";
  saver::CommandLine line = PackOptions(command);
  // Parsing starts after the command word. The result is looked at only after --help and
  // --version.
  const bool parsed = line.Parse(args, hasCommand ? 1 : 0);
  // What came before a fault stands: a --help there wins.
  if (line.IsSet("--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.IsSet("--version")) {
    std::fputs(saver::VersionLine("saver-pack").c_str(), stdout);
    return 0;
  }
  if (!parsed) {
    std::fprintf(stderr, "saver-pack: %s\n%s", line.Fault().c_str(), kUsage);
    return 2;
  }
  // Comes before the command and the manifest, neither of which is looked at when --dump has a
  // value.
  if (const std::string dump = Last(line, "--dump"); !dump.empty()) return Dump(dump);
  std::string player = Last(line, "--player");
  // The default is found beside this program, not in the working directory, so the tool can be
  // called from any folder.
  if (player.empty()) player = (QCoreApplication::applicationDirPath() + "/saver").toStdString();
  const std::string output = Last(line, "-o");
  const std::string positional = line.Positional().empty() ? "" : line.Positional().front();
  if (hasCommand) {
    // Only import needs -o; install and uninstall work out their own places and ignore it.
    if (positional.empty() || (command == "import" && output.empty())) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    // An optional, and not Last(), because an empty value must not count as absent here: --on-idle
    // "" reaches ParseIdleSeconds and is refused there, where it would otherwise turn into a plain
    // install.
    std::optional<std::string> onIdle;
    if (command == "install" && !line.Values("--on-idle").empty())
      onIdle = line.Values("--on-idle").back();
    const bool system = line.IsSet("--system");
    // Asked only for install, as uninstall has no such option in its table.
    const bool force = command == "install" && line.IsSet("--force");
    const char* home = std::getenv("HOME");
    // Without $HOME the field is empty and not an error yet, so commands that do not use the home
    // folder still work.
    const saver::InstallPlaces places{home ? home : "", Last(line, "--destdir"), player, force};
    return RunCommand(command, positional, output, onIdle, system, places);
  }
  if (positional.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return Make(positional, output, player, line.IsSet("--package-only"));
}
