// saver-builder: the window in which a show is authored and made into a
// screensaver.
#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "builder_window.h"

namespace {

constexpr const char* kUsage =
    "usage: saver-builder [FILE]\n"
    "\n"
    "Opens FILE, a show's project (a saver-pack manifest) or a screensaver whose\n"
    "package is read into a new project beside it, in the builder's window.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  saver::CommandLine line({{{"-h", "--help"}}, {{"--version"}}},
                          saver::CommandLine::Unknown::Fault, 1);
  if (!line.Parse(args)) {
    std::fprintf(stderr, "saver-builder: %s\n%s", line.Fault().c_str(), kUsage);
    return 2;
  }
  if (line.IsSet("--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.IsSet("--version")) {
    std::fputs(saver::VersionLine("saver-builder").c_str(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("saver");
  QCoreApplication::setApplicationName("saver-builder");
  QGuiApplication::setDesktopFileName("saver-builder");
  // The screensavers are made from the player installed beside this program.
  saver::BuilderWindow window((QCoreApplication::applicationDirPath() + "/saver").toStdString());
  // Shown first: opening a screensaver may ask where its project goes.
  window.show();
  if (!line.Positional().empty() &&
      !window.OpenFile(QString::fromLocal8Bit(line.Positional().front().c_str()))) {
    std::fprintf(stderr, "saver-builder: %s not opened\n", line.Positional().front().c_str());
  }
  return app.exec();
}
