/*
 * Checks the editing of an xscreensaver programs list in memory, then the packing tool's install,
 * uninstall, import and dump commands end to end. The ProgramsList tests call the text functions
 * directly. The Installed tests build a real show from a manifest, run the tool as a child process
 * with its home inside a temporary folder, and compare the files it leaves. Steps within a test
 * build on each other: an uninstall is judged against the state that the install before it left.
 */
#include "hack_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "programs_list.h"
#include "project/manifest.h"
#include "support/test_files.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The status is what pclose returns, a wait status and not the plain exit code: on Linux an exit
// code of 1 arrives as 256. Compare it with 0 only.
struct ToolRun {
  int status;
  std::string out, err;
};

// The command passes through the shell, so callers put their own single quotes around paths with
// spaces. Standard output comes back through the pipe while errors go to a file, which keeps the
// two apart without reading two pipes at once.
ToolRun RunTool(const std::string& args, const std::string& home) {
  TempDir errDir;
  const std::string errFile = errDir.File("err");
  // The user's own autostart folder is never looked at.
  const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' " +
                              SAVER_PACK_BINARY + " " + args + " 2>'" + errFile + "'";
  ToolRun r{};
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  // Waiting for the child here means the error file is complete before it is read below.
  r.status = pclose(p);
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

// A file that is missing gives an empty string, not an error, so a comparison with the expected
// text is what notices it.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next tool run. An existing file is emptied first, and missing folders are not made.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}

// The layout the daemon's settings tool writes, with a hack that has a name
// of its own and a comment that mentions the resource.
const std::string kDaemonFile =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for someone on Tue Dec 15 19:48:13 2026.\n"
    "# programs: is the list below\n"
    "\n"
    "timeout:\t0:11:00\n"
    "mode:\t\trandom\n"
    "selected:\t-1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "  \"Old friend\"  /opt/old/friend --root --fast\t    \\n\\\n"
    "  GL: \t\t\t\tgears --root\t\t\t\t    \\n\\\n"
    "\t\t\t\tcwaves --root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:  10\n";

const std::string kProgram = "/h/My_Show";
// The entry without its ending, because the ending depends on the place: " \n\" when the list goes
// on, " \n" when the entry is the last line of a handwritten list.
const std::string kLine = "  \"My Show\"  /h/My_Show --root";

// Each case goes through the same round: add the program, add it again, then remove it.
TEST(ProgramsList, OnlyOurLineChangesAndASecondInstallUpdatesIt) {
  const std::string daemonAfter = [] {
    std::string s = kDaemonFile;
    const std::string last = "\t\t\t\tcwaves --root\t\t\t\t    \\n\\\n";
    // The new entry belongs directly behind the last one, before the blank lines that close the
    // list.
    s.insert(s.find(last) + last.size(), kLine + " \\n\\\n");
    return s;
  }();
  const struct {
    const char* what;
    std::string before, after;
    // The zero-based place of the new entry. Disabled entries, those with a leading "-", count as
    // well: the daemon's file has six entries, two of them disabled, so ours gets 6.
    int index;
    bool removeGivesBefore;  // otherwise uninstall restores the backup
  } cases[] = {
      {"written by the daemon", kDaemonFile, daemonAfter, 6, true},
      {"by hand, the last line ends the list",
       "programs: \\\n  maze -root \\n\\\n  cwaves -root \\n\nmode: one\n",
       "programs: \\\n  maze -root \\n\\\n  cwaves -root \\n\\\n" + kLine + " \\n\nmode: one\n", 2,
       true},
      {"one entry on the resource line", "programs: maze -root",
       "programs: maze -root \\n\\\n" + kLine + " \\n", 1, false},
      {"an empty list", "programs:\nmode: one\n", "programs: \\\n" + kLine + " \\n\nmode: one\n", 0,
       false},
      {"no list at all", "timeout: 0:10:00",
       "timeout: 0:10:00\nprograms:\t\t\t\t\t\t\t\t      \\\n" + kLine + " \\n\\\n\n", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramsEdit add = AddToPrograms(c.before, "My Show", kProgram);
    EXPECT_EQ(add.text, c.after);
    EXPECT_EQ(add.index, c.index);
    EXPECT_FALSE(add.updated);
    EXPECT_EQ(FindInPrograms(add.text, kProgram), "My Show");
    // Guards the case itself: the program must be absent before the add, or the check above would
    // prove nothing.
    EXPECT_FALSE(FindInPrograms(c.before, kProgram));

    // Adding the same program again must be idempotent: the text and index stay the same, and only
    // the updated flag tells that the entry was already there.
    const ProgramsEdit again = AddToPrograms(add.text, "My Show", kProgram);
    EXPECT_EQ(again.text, add.text);
    EXPECT_TRUE(again.updated);
    EXPECT_EQ(again.index, c.index);

    const std::optional<std::string> removed = RemoveFromPrograms(add.text, kProgram);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(FindInPrograms(*removed, kProgram));
    // In the other cases the add changed more than its own line. "programs: maze -root", for
    // instance, also gained a separator after maze, so taking out the entry need not give back the
    // old text.
    if (c.removeGivesBefore) {
      EXPECT_EQ(*removed, c.before);
    }
  }
  // A program that is not listed gives no value, which a caller can tell apart from an edited
  // text.
  EXPECT_FALSE(RemoveFromPrograms(kDaemonFile, kProgram));

  // A renamed show, or an entry the user disabled and gave options: the
  // same line is rewritten, the others keep every byte.
  std::string edited = daemonAfter;
  // The new line shares only the program's path with the old one, so the match has to be made on
  // the path. The disabling dash, the old name and the extra option are all gone after the next
  // add.
  edited.replace(edited.find(kLine), kLine.size(),
                 "  - \"Was here\"  /h/My_Show --root --seconds 9");
  const ProgramsEdit renamed = AddToPrograms(edited, "My Show", kProgram);
  EXPECT_EQ(renamed.text, daemonAfter);
  EXPECT_TRUE(renamed.updated);
  EXPECT_EQ(renamed.index, 6);
  // The lookup is not tied to our own entry: it returns the quoted name of another program as
  // well, even with options after its path.
  EXPECT_EQ(FindInPrograms(daemonAfter, "/opt/old/friend"), "Old friend");
}

// The title is turned into a label for the list, and the label into a file name. "AC/DC\Live"
// becomes the label "AC-DC-Live", as both slashes turn into dashes, and then the file name
// "ac-dc-live".
TEST(ProgramsList, NamesAreSafeForFilesAndForTheList) {
  const struct {
    // The byte E9 in the title is one Latin-1 letter. In the label it becomes the two UTF-8 bytes
    // C3 A9, and in the file name a plain e.
    std::string title;  // Latin-1, as in a package
    const char* label;
    const char* file;
  } cases[] = {
      {"My Show", "My Show", "my_show"},
      {"  ..Hidden  ", "Hidden", "hidden"},
      {"Say \"Hi\"!", "Say Hi!", "say_hi"},
      {"AC/DC\\Live", "AC-DC-Live", "ac-dc-live"},
      {"Two\r\nlines\t", "Two lines", "two_lines"},
      {"../../etc/passwd", "-..-etc-passwd", "etc-passwd"},
      {"Caf\xE9 Cr\xE8me", "Caf\xC3\xA9 Cr\xC3\xA8me", "cafe_creme"},
      {"--root", "--root", "root"},
      {"$(rm -rf ~);`x`", "$(rm -rf ~);`x`", "rm_-rf_x"},
      {"", "Slideshow", "slideshow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string label = HackLabel(c.title);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(HackFileName(label), c.file);
    // The label stands between double quotes on a single line of the list, so a quote, backslash
    // or line break in it would spoil the entry.
    EXPECT_EQ(label.find_first_of("\"\\/\n\r"), std::string::npos);
  }
  // Nothing ASCII left: a name that still tells shows apart.
  const std::string a = HackFileName("\xE3\x81\x82"), b = HackFileName("\xE3\x81\x84");
  // A find from the back limited to position 0 tests for a prefix. The two names differ only in
  // the last byte of one UTF-8 character, yet must not end up as the same file.
  EXPECT_EQ(a.rfind("slideshow-", 0), 0u);
  EXPECT_NE(a, b);

  // The path becomes a word of a command: it stays bare when it can, gets single quotes when it
  // has a space, and is refused when it holds a single quote itself.
  EXPECT_EQ(HackCommandWord("/home/u/.local/x"), "/home/u/.local/x");
  EXPECT_EQ(HackCommandWord("/home/my user/x"), "'/home/my user/x'");
  EXPECT_THROW(HackCommandWord("/home/o'neil/x"), InstallError);
}

// A screensaver made with the real player, and its package.
class Installed : public ::testing::Test {
 protected:
  // The picture and the sound are written before the manifest that names them is loaded. The
  // package bytes are kept, because the import tests append them to other files and expect them
  // back unchanged.
  void SetUp() override {
    home = dir.File("home");
    fs::create_directories(home);
    WriteFileBytes(dir.File("a.png"), test::SolidPng(32, 24, Qt::red));
    WriteFileBytes(dir.File("m.wav"), test::RandomBytes(300, 5));
    WriteAll(dir.File("show.json"),
             R"({"strings": {"title": "My Show", "aboutText": "Red <pictures> & music.\r\nEnjoy."},
                 "header": {"secondsPerItem": 8, "effectSpeed": 3},
                 "items": ["a.png", "a.png"], "melodies": ["m.wav"]})");
    package = BuildPackage(LoadManifest(dir.File("show.json"), "unused"));
    show = dir.File("MyShow.scr");
    WritePackagedPlayer(SAVER_BINARY, package, show);
    // The copy is named after the title "My Show" and not after MyShow.scr, so a change of the
    // title in the manifest changes this path too.
    copy = home + "/.local/share/Quillmoor/screensavers/my_show";
    rc = home + "/.xscreensaver";
  }
  TempDir dir;
  std::string home, show, copy, rc;
  Bytes package;
};

TEST_F(Installed, InstallAndUninstallTouchOnlyOurLine) {
  WriteAll(rc, kDaemonFile);
  ToolRun r = RunTool("install '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The printed advice carries the index of the new entry, 6 behind the daemon's six entries. The
  // file's own "selected" line is not edited, as the comparison below shows.
  EXPECT_NE(r.out.find("selected:\t6"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("xscreensaver-settings"), std::string::npos);
  const std::string installed = ReadAll(rc);
  const std::string line = "  \"My Show\"  " + copy + " --root \\n\\\n";
  ASSERT_EQ(Count(installed, line), 1u) << installed;
  // Cutting the one added line out again must leave the original byte for byte.
  std::string without = installed;
  without.erase(without.find(line), line.size());
  EXPECT_EQ(without, kDaemonFile);
  EXPECT_EQ(ReadAll(rc + ".my_show.bak"), kDaemonFile);
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(show));
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  // The copy is started as a program by its path, so its owner needs the execute bit.
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  r = RunTool("install '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(rc), installed) << "a second install changes nothing";

  r = RunTool("uninstall 'My Show'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The list is back to its old text, and the copy and the backup are gone as well, so nothing of
  // the install stays behind.
  EXPECT_EQ(ReadAll(rc), kDaemonFile);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(rc + ".my_show.bak"));
  // With nothing left to remove, uninstall has to fail and say so instead of reporting success.
  r = RunTool("uninstall 'My Show'", home);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not installed"), std::string::npos) << r.err;
}

// No list exists at first, so the install makes one and our entry gets index 0.
TEST_F(Installed, AMinimalFileIsMadeAndChangesOfTheUserSurviveUninstall) {
  ToolRun r = RunTool("install '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("selected:\t0"), std::string::npos) << r.out;
  EXPECT_EQ(FindInPrograms(ReadAll(rc), copy), "My Show");
  r = RunTool("uninstall '" + show + "'", home);  // named by its file this time
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(rc)) << "the file the install made goes again";

  // Changed by the user after the install: only our line goes.
  WriteAll(rc, kDaemonFile);
  ASSERT_EQ(RunTool("install '" + show + "'", home).status, 0);
  std::string edited = ReadAll(rc);
  // The replaced text "mode:", two tabs and "random" is 5 + 2 + 6 = 13 characters long.
  edited.replace(edited.find("mode:\t\trandom"), 13, "mode:\t\tone");
  WriteAll(rc, edited);
  // A third way to name the show, after its title and its file: "My_Show" leads to the same
  // my_show.
  ASSERT_EQ(RunTool("uninstall My_Show", home).status, 0);
  std::string expected = kDaemonFile;
  expected.replace(expected.find("mode:\t\trandom"), 13, "mode:\t\tone");
  // Putting the backup back would undo the user's edit and bring "random" back, so here only the
  // entry may be taken out.
  EXPECT_EQ(ReadAll(rc), expected);
}

TEST_F(Installed, SystemInstallPlacesTheHackAndItsSettingsDescription) {
  const std::string root = dir.File("root");
  const std::string hack = root + "/usr/libexec/xscreensaver/my_show";
  const std::string xml = root + "/usr/share/xscreensaver/config/my_show.xml";
  ToolRun r = RunTool("install --system --destdir '" + root + "' '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The printed entry names the hack without a folder, unlike the user install, which writes the
  // full path of the copy.
  EXPECT_NE(r.out.find("\"My Show\"  my_show --root \\n\\"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(hack), ReadFileBytes(show));
  // A system install leaves the user's own list alone and does not even create it.
  EXPECT_FALSE(fs::exists(home + "/.xscreensaver"));

  // What the settings dialog reads: the options and their arguments.
  QXmlStreamReader x(QByteArray::fromStdString(ReadAll(xml)));
  // Collects each option under its id, with a number written as argument, range and default:
  // "--seconds % 1..60 8" has its 8 from the manifest's secondsPerItem.
  std::map<QString, QString> args;
  QString label, description;
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    const auto a = x.attributes();
    const QString name = x.name().toString();
    if (name == "screensaver") label = a.value("_label").toString();
    if (name == "command") args["command"] = a.value("arg").toString();
    if (name == "number")
      args[a.value("id").toString()] = a.value("arg").toString() + " " + a.value("low").toString() +
                                       ".." + a.value("high").toString() + " " +
                                       a.value("default").toString();
    if (name == "option" || name == "boolean")
      args[a.value("id").toString()] = a.value("arg-set").toString();
    if (name == "_description") description = x.readElementText().trimmed();
  }
  ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_EQ(label, "My Show");
  // The description shows how the manifest's text is changed: the angle brackets become single
  // angle quotation marks, "&" becomes "and", and the CR LF pair becomes one line feed.
  EXPECT_EQ(description, "Red \u2039pictures\u203a and music.\nEnjoy.");
  const std::map<QString, QString> expected = {{"command", "--root"},
                                               {"seconds", "--seconds % 1..60 8"},
                                               {"effectSpeed", "--effect-speed % 1..10 3"},
                                               {"stored", ""},
                                               {"sequential", "--order sequential"},
                                               {"random", "--order random"},
                                               {"shuffle", "--order shuffle"},
                                               {"mute", "--mute"},
                                               {"reduce-motion", "--reduce-motion"}};
  // Comparing the whole map also catches an option with an unexpected id, not just a missing one.
  EXPECT_EQ(args, expected);

  r = RunTool("uninstall --system --destdir '" + root + "' 'My Show'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(hack));
  EXPECT_FALSE(fs::exists(xml));

  // The daemon's own hack of the same name is never replaced or removed.
  const std::string maze = root + "/usr/libexec/xscreensaver/maze";
  // WriteAll makes no folders, so this relies on the uninstall above leaving the hack folder in
  // place.
  WriteAll(maze, "#!/bin/sh\n");
  WriteAll(dir.File("maze.json"), R"({"strings": {"title": "maze"}, "items": ["a.png"]})");
  WritePackagedPlayer(SAVER_BINARY, BuildPackage(LoadManifest(dir.File("maze.json"), "x")),
                      dir.File("maze.scr"));
  // The title "maze" gives the file name maze, which is already taken by a script that is not a
  // screensaver of ours.
  EXPECT_NE(
      RunTool("install --system --destdir '" + root + "' '" + dir.File("maze.scr") + "'", home)
          .status,
      0);
  EXPECT_NE(RunTool("uninstall --system --destdir '" + root + "' maze", home).status, 0);
  EXPECT_EQ(ReadAll(maze), "#!/bin/sh\n");
}

// A symbolic link at a place of the install's own (the copy, the backup) is
// replaced, never written through; ~/.xscreensaver alone is edited at its
// link's target, as a dotfile manager keeps it.
TEST_F(Installed, LinksAtItsOwnPlacesAreNeverWrittenThrough) {
  const std::string victim = dir.File("victim"), managed = dir.File("dotfiles-xscreensaver");
  const std::string backup = rc + ".my_show.bak";
  WriteAll(victim, "precious");
  WriteAll(managed, kDaemonFile);
  // Creating a link does not create the folders above it, and no install has made them yet.
  fs::create_directories(fs::path(copy).parent_path());
  fs::create_symlink(managed, rc);
  fs::create_symlink(victim, backup);
  fs::create_symlink(victim, copy);

  // A link where the copy goes is not this show's copy: refused at first.
  ToolRun r = RunTool("install '" + show + "'", home);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("symbolic link; --force"), std::string::npos) << r.err;
  // The refusal comes before anything is changed: neither the link's target nor the list has been
  // touched.
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_EQ(ReadAll(managed), kDaemonFile);

  r = RunTool("install --force '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(copy));
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(show));
  EXPECT_FALSE(fs::is_symlink(backup));
  // The list is read through its link, so the backup is a plain file with the target's old text.
  EXPECT_EQ(ReadAll(backup), kDaemonFile);
  EXPECT_TRUE(fs::is_symlink(rc));
  EXPECT_EQ(FindInPrograms(ReadAll(managed), copy), "My Show");

  // Uninstall removes the links' replacements and edits the target again.
  fs::remove(backup);
  // The backup is a link to the victim again. Restoring from it would put "precious" into the
  // list, and writing through it would destroy the victim; the checks below rule out both.
  fs::create_symlink(victim, backup);
  ASSERT_EQ(RunTool("uninstall 'My Show'", home).status, 0);
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(rc));
  EXPECT_EQ(ReadAll(managed), kDaemonFile);
}

// Shows whose titles give the same file name: a second install of the same
// show replaces its copy, another show's copy is replaced only with --force.
TEST_F(Installed, AnotherShowsCopyIsReplacedOnlyWithForce) {
  ASSERT_EQ(RunTool("install '" + show + "'", home).status, 0);
  // The same show again needs no --force, which separates an update from a clash.
  ASSERT_EQ(RunTool("install '" + show + "'", home).status, 0);
  // Different capitals and a doubled space still give my_show, so this other show wants the same
  // place.
  WriteAll(dir.File("other.json"), R"({"strings": {"title": "MY  SHOW"}, "items": ["a.png"]})");
  const std::string other = dir.File("Other.scr");
  WritePackagedPlayer(SAVER_BINARY, BuildPackage(LoadManifest(dir.File("other.json"), "x")), other);
  ToolRun r = RunTool("install '" + other + "'", home);
  EXPECT_NE(r.status, 0);
  // The message names the show that is installed there, not the one being offered.
  EXPECT_NE(r.err.find("is the screensaver \"My Show\"; --force"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(show));
  r = RunTool("install --force '" + other + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(other));

  // Not a screensaver at all: the same.
  WriteAll(copy, "#!/bin/sh\n");
  EXPECT_NE(RunTool("install '" + show + "'", home).status, 0);
  EXPECT_EQ(ReadAll(copy), "#!/bin/sh\n");
}

// A dump with the package's own positions, wherever the package starts.
QJsonValue Relative(const QJsonValue& v, qint64 start) {
  if (v.isArray()) {
    QJsonArray a;
    for (const auto& e : v.toArray()) a.append(Relative(e, start));
    return a;
  }
  if (!v.isObject()) return v;
  QJsonObject o;
  const QJsonObject in = v.toObject();
  for (auto it = in.begin(); it != in.end(); ++it) {
    // These two differ between files that hold the same package, so they are left out of the
    // comparison.
    if (it.key() == "fileSize" || it.key() == "packageStart") continue;
    // Positions count from the start of the file. Behind a 5002-byte player, a filePosition of
    // 5100 becomes 98, the same as behind a player of any other length.
    o[it.key()] = it.key() == "filePosition" ? QJsonValue(it.value().toInteger() - start)
                                             : Relative(it.value(), start);
  }
  return o;
}

// The home folder does not exist, so a dump has to work from the file alone.
QJsonValue RelativeDump(const std::string& file) {
  const ToolRun r = RunTool("--dump '" + file + "'", "/nonexistent");
  EXPECT_EQ(r.status, 0) << r.err;
  const QJsonObject d = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  return Relative(d, d["packageStart"].toInteger());
}

// The input is "MZ", 5000 arbitrary bytes and then the package, so the package starts at 5002.
// Import must find it there and put the same bytes behind our player.
TEST_F(Installed, ImportMovesTheShowOfAWindowsFileOntoOurPlayer) {
  Bytes windows = {'M', 'Z'};
  const Bytes body = test::RandomBytes(5000, 9);
  windows.insert(windows.end(), body.begin(), body.end());
  windows.insert(windows.end(), package.begin(), package.end());
  const std::string scr = dir.File("Windows Show.scr"), out = dir.File("Linux Show.scr");
  WriteFileBytes(scr, windows);

  ToolRun r = RunTool("import '" + scr + "' -o '" + out + "' --player " + SAVER_BINARY, home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The result is exactly the player followed by the unchanged package, with nothing in between.
  Bytes expected = ReadFileBytes(SAVER_BINARY);
  expected.insert(expected.end(), package.begin(), package.end());
  EXPECT_EQ(ReadFileBytes(out), expected);
  EXPECT_EQ(RelativeDump(out), RelativeDump(scr));
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // A screensaver given as the player lends only its player part.
  const std::string again = dir.File("again.scr");
  // The show already carries a package of its own. That one must be dropped, or the output would
  // hold two and differ from the expected bytes.
  r = RunTool("import '" + scr + "' -o '" + again + "' --player '" + show + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(again), expected);

  // install does the same for a file that is not a Linux program.
  r = RunTool("install '" + scr + "'", home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The copy is the converted file and not the Windows one, and it lands at the same path because
  // the title in the package is the same.
  EXPECT_EQ(ReadFileBytes(copy), expected);
}

TEST_F(Installed, ImportOfAFileWithoutAPackageFailsAndWritesNothing) {
  // A trailer whose package would start before the file does.
  Bytes damaged = {'M', 'Z'};
  // Keeps just the last 230 bytes, so the end of the package is there but what it points back to
  // is not. The package must be at least that long.
  damaged.insert(damaged.end(), package.end() - 230, package.end());
  Bytes mz = {'M', 'Z'};
  const Bytes body = test::RandomBytes(3000, 4);
  mz.insert(mz.end(), body.begin(), body.end());
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {{"no package", mz}, {"a damaged package", damaged}, {"empty", {}}};
  // All cases share this folder. It has to stay empty throughout, so a file left by one case would
  // show up in the next as well.
  const std::string outDir = dir.File("out");
  fs::create_directories(outDir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.File("in.scr"), c.bytes);
    const ToolRun r = RunTool("import '" + dir.File("in.scr") + "' -o '" + outDir + "/x.scr'",
                              home);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("The screen saver can not run because of one of the following reasons:\n"
                         "\n* The file is corrupted\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(outDir)) << "no output and no partial file";
  }
  // The input is good this time, and only the output folder is missing. Import fails instead of
  // creating it.
  EXPECT_NE(RunTool("import '" + show + "' -o '" + dir.File("missing/x.scr") + "'", home).status,
            0);
  EXPECT_FALSE(fs::exists(dir.File("missing")));
}

}  // namespace
}  // namespace saver
