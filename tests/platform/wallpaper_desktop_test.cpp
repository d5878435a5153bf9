// The wallpaper per desktop: which settings tool runs with which arguments,
// through fake tools on a PATH of the test's own, and the failures.
#include "platform/wallpaper_desktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Checks SetDesktopWallpaper against fake tools: shell scripts in a temporary bin folder that
// becomes the whole PATH. Each script appends its name and arguments to one shared log, and
// Calls() reads that log back and deletes it, so every check sees just the calls made since the
// last one. SetUp saves the environment before changing it and TearDown puts it back, which keeps
// later tests in the process unaffected. A test may write a script again or remove it to make a
// tool fail or go missing.
class WallpaperDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    // Saved before anything below changes them. The flag beside the value keeps an unset variable
    // apart from an empty one, so TearDown can unset it again.
    for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    QDir().mkpath(bin());
    qputenv("PATH", bin().toLocal8Bit());
    // No session bus there: no portal.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.File("no-bus")).c_str());
    qunsetenv("DISPLAY");
    Tool("gsettings");
    Tool("plasma-apply-wallpaperimage");
    // Two monitors' pictures, one with its placement.
    Tool("xfconf-query",
         "[ \"$*\" = \"-c xfce4-desktop -l\" ] && printf '%s\\n' "
         "/backdrop/screen0/monitorHDMI-1/workspace0/last-image "
         "/backdrop/screen0/monitorHDMI-1/workspace0/image-style "
         "/backdrop/screen0/monitoreDP-1/workspace0/last-image "
         "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n");
  }
  void TearDown() override {
    for (const Saved& s : saved_) s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
  }
  QString bin() const { return QString::fromStdString(dir.File("bin")); }
  // A tool that appends its name and arguments, one a line, then "--".
  void Tool(const QString& name, const QString& body = "", int exitCode = 0) {
    const QString file = bin() + "/" + name;
    QFile f(file);
    // ASSERT_TRUE leaves only this helper, not the test that called it. Truncate lets a test
    // replace a script that SetUp wrote.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("#!/bin/sh\n{ printf '%s\\n' \"${0##*/}\" \"$@\"; echo --; } >> '" +
             QString::fromStdString(dir.File("calls")) + "'\n" + body +
             QString("exit %1\n").arg(exitCode))
                .toLocal8Bit());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Each call as its words joined by " | ".
  std::vector<std::string> Calls() const {
    QFile f(QString::fromStdString(dir.File("calls")));
    std::vector<std::string> out;
    // No log means that no tool has run since the last call: an empty list, not an error.
    if (!f.open(QIODevice::ReadOnly)) return out;
    QStringList call;
    // Empty lines are skipped, the one after the last newline among them, so an empty argument
    // would not show up in the result.
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line == "--") {
        out.push_back(call.join(" | ").toStdString());
        call.clear();
      } else if (!line.isEmpty()) {
        call << QString::fromLocal8Bit(line);
      }
    }
    // Removing the log is what starts the next check from nothing; a second Calls() in a row
    // returns an empty list.
    QFile::remove(f.fileName());
    return out;
  }
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved_;
  test::TempDir dir;
};

TEST_F(WallpaperDesktop, EachDesktopGetsItsOwnTool) {
  // The spaces tell the two forms apart: the URI carries them as %20, while the plain path must
  // reach a tool as one unsplit argument.
  const QString path = "/home/u/.local/share/Quillmoor/Screen Saver Wallpaper.bmp";
  const QString uri = "file:///home/u/.local/share/Quillmoor/Screen%20Saver%20Wallpaper.bmp";
  const QString gnome = "org.gnome.desktop.background";
  const QString cinnamon = "org.cinnamon.desktop.background";
  const QString xfce = "/backdrop/screen0/monitor%1/workspace0/";
  // Every call is expected in this order. Mode 2 is "stretched" for GNOME but "3" for XFCE.
  // Monitor eDP-1 lists no image-style property, so only its last-image is set.
  const struct {
    const char* desktop;
    int mode;
    std::vector<QStringList> calls;
  } cases[] = {
      {"GNOME",
       1,
       {{"gsettings", "set", gnome, "picture-uri", uri},
        {"gsettings", "set", gnome, "picture-uri-dark", uri},
        {"gsettings", "set", gnome, "picture-options", "centered"}}},
      {"ubuntu:GNOME",
       2,
       {{"gsettings", "set", gnome, "picture-uri", uri},
        {"gsettings", "set", gnome, "picture-uri-dark", uri},
        {"gsettings", "set", gnome, "picture-options", "stretched"}}},
      {"X-Cinnamon",
       0,
       {{"gsettings", "set", cinnamon, "picture-uri", uri},
        {"gsettings", "set", cinnamon, "picture-options", "wallpaper"}}},
      {"MATE",
       1,
       {{"gsettings", "set", "org.mate.background", "picture-filename", path},
        {"gsettings", "set", "org.mate.background", "picture-options", "centered"}}},
      {"KDE", 1, {{"plasma-apply-wallpaperimage", path}}},
      {"XFCE",
       2,
       {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", xfce.arg("HDMI-1") + "last-image", "-s",
         path},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", xfce.arg("HDMI-1") + "image-style", "-s",
         "3"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", xfce.arg("eDP-1") + "last-image", "-s",
         path}}},
  };
  for (const auto& c : cases) {
    bool rootPainted = false;
    const DesktopOutcome r = SetDesktopWallpaper(path, c.mode, c.desktop, [&] {
      rootPainted = true;
      return DesktopOutcome::Done();
    });
    EXPECT_TRUE(r.done) << c.desktop << ": " << r.reason.toStdString();
    std::vector<std::string> expected;
    for (const QStringList& call : c.calls) expected.push_back(call.join(" | ").toStdString());
    EXPECT_EQ(Calls(), expected) << c.desktop;
    EXPECT_FALSE(rootPainted) << c.desktop << " keeps a background of its own";
  }
}

TEST_F(WallpaperDesktop, FailuresCarryTheirReason) {
  const QString path = QString::fromStdString(dir.File("w.bmp"));
  QFile(path).open(QIODevice::WriteOnly);
  // Replaces the working script: this one writes to stderr and exits with 1, and both the tool's
  // name and its message must reach the reason.
  Tool("gsettings", "echo 'No such schema' >&2\n", 1);
  DesktopOutcome r = SetDesktopWallpaper(path, 1, "GNOME", nullptr);
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(r.reason.contains("gsettings") && r.reason.contains("No such schema"))
      << r.reason.toStdString();
  // With a working tool GNOME takes three calls, so a count of one shows that the other two were
  // not tried.
  EXPECT_EQ(Calls().size(), 1u) << "the first failing call ends it";

  // Nothing applies on a bare compositor: no tool of its own, no portal, no X11.
  for (const char* desktop : {"sway", ""}) {
    r = SetDesktopWallpaper(path, 1, desktop, nullptr);
    EXPECT_FALSE(r.done) << desktop;
    EXPECT_TRUE(r.reason.contains("no way to set the wallpaper") && r.reason.contains("portal") &&
                r.reason.contains("X11"))
        << r.reason.toStdString();
    EXPECT_TRUE(Calls().empty()) << desktop;
  }
  EXPECT_TRUE(SetDesktopWallpaper(path, 1, "sway", nullptr).reason.contains("(sway)"));

  // A desktop without its tool installed fails with that, not with a root
  // window its own background hides.
  QFile::remove(bin() + "/plasma-apply-wallpaperimage");
  bool rootPainted = false;
  // Shared by the KDE and i3 calls: the flag must still be false after the first and true after
  // the second.
  auto root = [&] {
    rootPainted = true;
    return DesktopOutcome::Done();
  };
  r = SetDesktopWallpaper(path, 1, "KDE", root);
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(r.reason.contains("plasma-apply-wallpaperimage is not installed"))
      << r.reason.toStdString();
  EXPECT_FALSE(rootPainted);
  // An X11 session without a desktop of its own: the root window.
  EXPECT_TRUE(SetDesktopWallpaper(path, 1, "i3", root).done);
  EXPECT_TRUE(rootPainted);
}

}  // namespace
}  // namespace saver
