/*
 * Hands a picture to the running desktop by trying one route after another and reporting a single
 * outcome. The desktop list is reduced to one known desktop, which picks a settings tool and its
 * argument lists; these run in order and are waited for, so the caller blocks meanwhile. The
 * portal gets its turn only when no tool is found, and the X11 callback comes last, for
 * unrecognised desktops alone. Each missing route leaves a phrase for the final failure text.
 */
#include "platform/wallpaper_desktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <vector>

#include "platform/desktop_portal.h"

namespace saver {
namespace {

// A settings tool answers at once; one that does not is not waited for.
constexpr int kToolTimeoutMs = 10000;

// Callers test failure, not ran: it stays empty only when the tool exited with code 0.
struct ToolRun {
  bool ran = false;  // started and finished in time
  int exitCode = -1;
  QByteArray output;
  QString failure;  // why it did not do its part
};

ToolRun Run(const QString& program, const QStringList& args) {
  ToolRun r;
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  // With the null device a tool that reads its input gets end of file at once instead of waiting
  // on this process's input.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start();
  const QString name = program.section('/', -1);
  if (!p.waitForStarted(kToolTimeoutMs)) {
    r.failure = name + " could not be started";
    return r;
  }
  if (!p.waitForFinished(kToolTimeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    r.failure = name + " did not finish";
    return r;
  }
  r.ran = true;
  // exitCode() means nothing after a crash, so -1 stands for one, and the failure text below tells
  // the two apart by the sign.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.output = p.readAllStandardOutput();
  if (r.exitCode != 0) {
    const QString said =
        QString::fromLocal8Bit(p.readAllStandardError()).trimmed().section('\n', 0, 0);
    r.failure = name + " " + args.join(' ') + " failed" +
                (r.exitCode < 0 ? QString(" (crashed)")
                                : QString(" (exit code %1)").arg(r.exitCode)) +
                (said.isEmpty() ? QString() : ": " + said);
  }
  return r;
}

enum class Desk { Unknown, Gnome, Cinnamon, Mate, Plasma, Xfce };

Desk DesktopOf(const QString& currentDesktop) {
  // The first recognised part wins: "ubuntu:GNOME" passes over UBUNTU and gives Gnome.
  for (const QString& part : currentDesktop.toUpper().split(':', Qt::SkipEmptyParts)) {
    if (part == "GNOME" || part == "UNITY" || part == "BUDGIE") return Desk::Gnome;
    if (part == "X-CINNAMON" || part == "CINNAMON") return Desk::Cinnamon;
    if (part == "MATE") return Desk::Mate;
    if (part == "KDE") return Desk::Plasma;
    if (part == "XFCE") return Desk::Xfce;
  }
  return Desk::Unknown;
}

// Runs the calls in order until one fails.
DesktopOutcome RunAll(const QString& program, const std::vector<QStringList>& calls) {
  // Nothing is undone on a failure: the settings made by earlier calls stay in effect.
  for (const QStringList& args : calls) {
    const ToolRun r = Run(program, args);
    if (!r.failure.isEmpty()) return DesktopOutcome::Failed(r.failure);
  }
  return DesktopOutcome::Done();
}

// Every monitor's picture, as the desktop lists them, and its placement
// where the monitor has one (2 tiled, 1 centred, 3 stretched).
DesktopOutcome SetXfce(const QString& xfconf, const QString& path, int mode) {
  const ToolRun list = Run(xfconf, {"-c", "xfce4-desktop", "-l"});
  if (!list.failure.isEmpty()) return DesktopOutcome::Failed(list.failure);
  QStringList properties;
  for (const QByteArray& line : list.output.split('\n'))
    properties << QString::fromLocal8Bit(line).trimmed();
  const QString style = mode == 0 ? "2" : mode == 2 ? "3" : "1";
  std::vector<QStringList> calls;
  for (const QString& property : properties) {
    // The listing holds every property of the channel; only the full paths that end in a picture
    // are wanted.
    if (!property.startsWith('/') || !property.endsWith("/last-image")) continue;
    calls.push_back({"-c", "xfce4-desktop", "-p", property, "-s", path});
    // Dropping the 10 characters of "last-image" keeps the slash, so
    // /backdrop/screen0/monitor0/last-image gives /backdrop/screen0/monitor0/image-style.
    const QString placement = property.chopped(10) + "image-style";
    // Set only where it is listed: xfconf-query refuses to set a property that does not exist
    // unless told to create it, and that would end the run.
    if (properties.contains(placement))
      calls.push_back({"-c", "xfce4-desktop", "-p", placement, "-s", style});
  }
  // Without this an empty list would pass through RunAll as a success with no picture set.
  if (calls.empty())
    return DesktopOutcome::Failed("xfconf-query lists no monitor's picture (last-image)");
  return RunAll(xfconf, calls);
}

}  // namespace

DesktopOutcome SetDesktopWallpaper(const QString& path, int mode, const QString& currentDesktop,
                                   const std::function<DesktopOutcome()>& x11Root,
                                   int portalTimeoutMs) {
  const Desk desk = DesktopOf(currentDesktop);
  // Any mode other than 0 and 2 comes out centred, here and in SetXfce.
  const QString options = mode == 0 ? "wallpaper" : mode == 2 ? "stretched" : "centered";
  // Encoded: a space in the path would not be a valid URI.
  const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  QString tool;
  std::vector<QStringList> calls;
  switch (desk) {
    case Desk::Gnome:
      tool = "gsettings";
      calls = {{"set", "org.gnome.desktop.background", "picture-uri", uri},
               {"set", "org.gnome.desktop.background", "picture-uri-dark", uri},
               {"set", "org.gnome.desktop.background", "picture-options", options}};
      break;
    case Desk::Cinnamon:
      tool = "gsettings";
      calls = {{"set", "org.cinnamon.desktop.background", "picture-uri", uri},
               {"set", "org.cinnamon.desktop.background", "picture-options", options}};
      break;
    case Desk::Mate:
      tool = "gsettings";
      // MATE's key takes the plain path, where the GNOME and Cinnamon keys take the encoded URI.
      calls = {{"set", "org.mate.background", "picture-filename", path},
               {"set", "org.mate.background", "picture-options", options}};
      break;
    case Desk::Plasma:
      tool = "plasma-apply-wallpaperimage";
      // Only the path is passed, so the mode has no effect on Plasma.
      calls = {{path}};
      break;
    // No calls are prepared here: SetXfce has to ask for the monitors' properties first.
    case Desk::Xfce: tool = "xfconf-query"; break;
    case Desk::Unknown: break;
  }
  QStringList tried;
  if (!tool.isEmpty()) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty())
      return desk == Desk::Xfce ? SetXfce(program, path, mode) : RunAll(program, calls);
    tried << tool + " is not installed";
  }
  const PortalAnswer portal = PortalSetWallpaperFile(path, portalTimeoutMs);
  if (portal.state == PortalAnswer::State::Answered && portal.response == 0)
    return DesktopOutcome::Done();
  // A portal that is there but did not answer with 0 settles the matter as a failure; only an
  // absent one lets the search go on.
  if (portal.state != PortalAnswer::State::Absent) return DesktopOutcome::Failed(portal.reason);
  tried << "no desktop portal offers a wallpaper (" + portal.reason + ")";
  // A desktop of its own covers the root window with its own background.
  if (desk == Desk::Unknown) {
    if (x11Root) return x11Root();
    tried << "no X11 root window";
  }
  const QString name = currentDesktop.isEmpty() ? QString("unnamed") : currentDesktop;
  return DesktopOutcome::Failed("this desktop (" + name +
                                ") offers no way to set the wallpaper: " + tried.join("; "));
}

}  // namespace saver
