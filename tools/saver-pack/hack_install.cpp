/*
 * Installs slideshow screensavers as XScreenSaver hacks and removes them, either for one user or
 * for the whole system. A user install puts a copy below the home folder and enters it in
 * ~/.xscreensaver, while a system install puts a copy among the daemon's hacks with an XML
 * settings description beside it. Install and uninstall derive the same file name from the show's
 * label, which is how a later uninstall finds the files. Refusals are thrown as InstallError
 * before the show is copied, and a backup of ~/.xscreensaver lets the user uninstall put the old
 * text back.
 */
#include "hack_install.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "base/text.h"
#include "package/package_reader.h"
#include "package_import.h"
#include "programs_list.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

bool HoldsPackage(const std::string& path) {
  Package p;
  return ReadPackageFile(path, p, false).ok();
}

// The label of a show: its title, or its file name when the title is empty.
std::string ShowLabel(const std::string& show, const Package& p) {
  const std::string& title = p.strings.title();
  if (!title.empty()) return HackLabel(title);
  // completeBaseName drops only the last suffix, so "my.show.scr" is labelled from "my.show".
  return HackLabelOf(QFileInfo(QString::fromLocal8Bit(show.c_str())).completeBaseName());
}

// NAME of uninstall: a screensaver file (its title counts) or the name itself.
std::string NameToFile(const std::string& name) {
  std::error_code ec;
  // A relative name is looked up in the current folder first. A file there that does not read as a
  // package is ignored and the argument is used as a label.
  if (fs::is_regular_file(name, ec)) {
    Package p;
    if (ReadPackageFile(name, p, false)) return HackFileName(ShowLabel(name, p));
  }
  return HackFileName(HackLabelOf(QString::fromLocal8Bit(name.c_str())));
}

std::string UserHackDir(const InstallPlaces& places) {
  // Checked before any path is built, as a relative home would put the files below whatever folder
  // the program was started in.
  if (places.home.empty() || places.home[0] != '/')
    throw InstallError("$HOME is not set to an absolute folder");
  return places.home + "/.local/share/Quillmoor/screensavers";
}

// Refuses to replace what is at `target` unless it is missing or the copy
// of a show with the same title: another show's copy, a symbolic link (which
// --force replaces, never follows) or any other file needs `force`; with
// `onlyShows` (the daemon's folder) a file that is no screensaver is never
// replaced.
void CheckReplace(const std::string& target, const Package& p, bool force, bool onlyShows) {
  std::error_code ec;
  // Looks at the link itself, so a link whose target is gone still counts as something in the way.
  const fs::file_status st = fs::symlink_status(target, ec);
  if (ec || !fs::exists(st)) return;
  std::string what;
  if (fs::is_symlink(st)) {
    what = "is a symbolic link";
  } else {
    Package other;
    // The file type is tested first so that a folder or device is not opened as a package. With
    // onlyShows the throw below comes before force is considered.
    if (!fs::is_regular_file(st) || !ReadPackageFile(target, other, false)) {
      if (onlyShows)
        throw InstallError(target + " exists and is not a slideshow screensaver; not replaced");
      what = "is not a slideshow screensaver";
    } else if (other.strings.title() == p.strings.title()) {
      return;  // an earlier install of this show
    } else {
      what = "is the screensaver \"" + ShowLabel(target, other) + "\"";
    }
  }
  if (!force) throw InstallError(target + " exists and " + what + "; --force replaces it");
}

// The hack's file name is part of the backup's name, so each hack keeps its own backup: for "foo"
// it is ~/.xscreensaver.foo.bak.
std::string BackupPath(const std::string& rc, const std::string& file) {
  return rc + "." + file + ".bak";
}

// HackConfigXml writes this mark and IsOurXml looks for it. If it changes, descriptions already
// installed are no longer recognised, and are then neither replaced nor removed.
constexpr std::string_view kXmlMark = "<!-- Made by saver-pack;";

bool IsOurXml(const std::string& path) {
  try {
    return ReadText(path).find(kXmlMark) != std::string::npos;
  } catch (const InstallError&) {
    // A description that cannot be read counts as foreign, so the callers refuse to touch it.
    return false;
  }
}

// Text for the settings description. The dialog shows entity references
// as they are written, so the characters that would need one are replaced.
std::string XmlText(const std::string& s) {
  // The result goes into double-quoted attributes as well as element text, hence the change of
  // double quotes: Tom & "Jo" becomes Tom and 'Jo'.
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "and"; break;
      case '<': o += "\u2039"; break;
      case '>': o += "\u203a"; break;
      case '"': o += "'"; break;
      default:
        // XML 1.0 does not allow these control characters, so they are dropped. The cast matters
        // where char is signed: the bytes of UTF-8 letters would be negative there and be dropped
        // too.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') break;
        o += c;
    }
  }
  return o;
}

}  // namespace

std::string HackConfigXml(const std::string& fileName, const std::string& label,
                          const std::string& latin1About, int secondsPerItem, int effectSpeed) {
  std::string about = FromLatin1(latin1About).toStdString();
  // Carriage returns must go before the trimming below, whose character set lacks them; a final
  // "\r\n" would otherwise leave the "\r" and any blanks before it.
  for (size_t i; (i = about.find('\r')) != std::string::npos;) about.erase(i, 1);
  const size_t b = about.find_first_not_of(" \t\n"), e = about.find_last_not_of(" \t\n");
  // A text of nothing but blanks has no first character to keep and gets the stock sentence. For "
  // Hi\n" b is 2 and e is 3, which leaves "Hi".
  about = b == std::string::npos ? "A slideshow screensaver." : about.substr(b, e - b + 1);
  // The bounds here and on the next line repeat the low and high of the sliders below, so that a
  // default lies on its slider: 0 seconds becomes 1, and 90 becomes 60. Change them together.
  const int seconds = std::clamp(secondsPerItem, 1, 60);
  const int speed = std::clamp(effectSpeed, 1, 10);
  // The settings dialog puts a slider's value in place of the % in its arg. The "stored" order has
  // no arg-set, so choosing it adds nothing to the command line.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kXmlMark) +
         " saver-pack uninstall removes it with the hack. -->\n"
         "\n"
         "<screensaver name=\"" +
         XmlText(fileName) + "\" _label=\"" + XmlText(label) +
         "\">\n"
         "\n"
         "  <command arg=\"--root\"/>\n"
         "\n"
         "  <number id=\"seconds\" type=\"slider\" arg=\"--seconds %\"\n"
         "          _label=\"Seconds per picture\" _low-label=\"Short\" _high-label=\"Long\"\n"
         "          low=\"1\" high=\"60\" default=\"" +
         std::to_string(seconds) +
         "\"/>\n"
         "\n"
         "  <number id=\"effectSpeed\" type=\"slider\" arg=\"--effect-speed %\"\n"
         "          _label=\"Transition speed\" _low-label=\"Slow\" _high-label=\"Fast\"\n"
         "          low=\"1\" high=\"10\" default=\"" +
         std::to_string(speed) +
         "\"/>\n"
         "\n"
         "  <select id=\"order\">\n"
         "    <option id=\"stored\" _label=\"Order as set up\"/>\n"
         "    <option id=\"sequential\" _label=\"In sequence\" arg-set=\"--order sequential\"/>\n"
         "    <option id=\"random\" _label=\"Random\" arg-set=\"--order random\"/>\n"
         "    <option id=\"shuffle\" _label=\"Shuffled\" arg-set=\"--order shuffle\"/>\n"
         "  </select>\n"
         "\n"
         "  <boolean id=\"mute\" _label=\"Mute music and sounds\" arg-set=\"--mute\"/>\n"
         "  <boolean id=\"reduce-motion\" _label=\"Reduce motion\" arg-set=\"--reduce-motion\"/>\n"
         "\n"
         "  <_description>\n" +
         XmlText(about) +
         "\n  </_description>\n"
         "</screensaver>\n";
}

void InstallUser(const std::string& show, const InstallPlaces& places, std::ostream& out) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p), file = HackFileName(label);
  const std::string dir = UserHackDir(places);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw InstallError("cannot make " + dir + ": " + ec.message());
  const std::string target = dir + "/" + file;
  CheckReplace(target, p, places.force, false);

  out << "Installing \"" << label << "\" for you:\n";
  // The copy is made before the programs list is edited, so a copy that throws leaves
  // ~/.xscreensaver as it was.
  CopyScreensaver(show, target, places.player, out);
  out << "  copied " << show << " to " << target << "\n";

  const std::string rc = places.home + "/.xscreensaver";
  int index = 0;
  if (fs::exists(rc, ec)) {
    const std::string old = ReadText(rc);
    const ProgramsEdit edit = AddToPrograms(old, label, target);
    index = edit.index;
    // With nothing to change, neither the list nor its backup is written, so repeating an install
    // keeps the backup of the first one.
    if (edit.text == old) {
      out << "  " << rc << " already lists it (entry " << index << " of programs:)\n";
    } else {
      const std::string backup = BackupPath(rc, file);
      // A new entry gets a fresh backup even if an old one is lying there. When an entry is only
      // updated, an existing backup is kept, because the current text already lists the hack and
      // would overwrite the state from before the install.
      if (!edit.updated || !fs::exists(backup, ec)) WriteText(backup, old, ModeOf(rc, 0644));
      WriteText(rc, edit.text, ModeOf(rc, 0644), true);
      out << "  " << (edit.updated ? "updated its entry in " : "added it to the programs: list of ")
          << rc << " (entry " << index << "); the file as it was is " << backup << "\n";
    }
  } else {
    // No backup is made here, as there was no earlier file. UninstallUser recognises this case by
    // building the same minimal text again and comparing.
    WriteText(rc, MinimalXScreenSaverFile(label, target), 0644, true);
    out << "  made " << rc << " with it as entry 0 of programs:\n";
  }
  out << "To make it your screensaver, choose \"" << label
      << "\" in xscreensaver-settings (Mode: Only One Screen Saver),\n"
         "or set these two lines in "
      << rc << ":\n"
      << "  mode:\t\tone\n"
      << "  selected:\t" << index << "\n";
}

void UninstallUser(const std::string& name, const InstallPlaces& places, std::ostream& out) {
  const std::string file = NameToFile(name);
  const std::string target = UserHackDir(places) + "/" + file;
  const std::string rc = places.home + "/.xscreensaver", backup = BackupPath(rc, file);
  std::error_code ec;
  // Set when either a list entry or the copied file is dealt with, so a half-removed install can
  // still be finished; it is an error only when both are absent.
  bool did = false;
  if (fs::exists(rc, ec)) {
    const std::string cur = ReadText(rc);
    if (const auto label = FindInPrograms(cur, target)) {
      did = true;
      std::optional<std::string> before;
      if (fs::exists(backup, ec)) before = ReadText(backup);
      // Replays the install on the backup and restores it only if that gives exactly the current
      // text. If anything else in the file has changed since, restoring would lose that change, so
      // only the entry is taken out below and the backup stays on disk.
      if (before && !FindInPrograms(*before, target) &&
          AddToPrograms(*before, *label, target).text == cur) {
        WriteText(rc, *before, ModeOf(rc, 0644), true);
        fs::remove(backup, ec);
        out << "Restored " << rc << " as it was before the install\n";
      } else if (!before && cur == MinimalXScreenSaverFile(*label, target)) {
        fs::remove(rc, ec);
        out << "Removed " << rc << ", which the install had made\n";
      } else {
        // The dereference relies on the entry for target that FindInPrograms has just found in the
        // same text.
        WriteText(rc, *RemoveFromPrograms(cur, target), ModeOf(rc, 0644), true);
        out << "Removed its entry from the programs: list of " << rc << "\n";
      }
    }
  }
  // The test follows a symbolic link but the removal does not: for a link to a regular file, the
  // link goes and its target stays.
  if (fs::is_regular_file(target, ec)) {
    if (!fs::remove(target, ec))
      throw InstallError("cannot remove " + target + ": " + ec.message());
    out << "Removed " << target << "\n";
    did = true;
  }
  if (!did) throw InstallError(name + " is not installed (no " + target + ")");
}

void InstallSystem(const std::string& show, const InstallPlaces& places, std::ostream& out) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p), file = HackFileName(label);
  const std::string hacks = places.destDir + "/usr/libexec/xscreensaver";
  const std::string config = places.destDir + "/usr/share/xscreensaver/config";
  std::error_code ec;
  // Without destDir a missing hacks folder means there is no XScreenSaver to install into, and
  // creating it below would hide that. With destDir set, the folders are made as needed.
  if (places.destDir.empty() && !fs::is_directory(hacks, ec))
    throw InstallError("XScreenSaver is not installed (" + hacks + " is missing)");
  for (const std::string& d : {hacks, config}) {
    fs::create_directories(d, ec);
    if (ec) throw InstallError("cannot make " + d + ": " + ec.message());
  }
  const std::string target = hacks + "/" + file, xml = config + "/" + file + ".xml";
  // Never replace one of the daemon's own hacks or descriptions.
  CheckReplace(target, p, places.force, true);
  // Unlike the hack itself, a foreign description is refused whatever force says. Both checks come
  // before the copy, so a refusal changes neither file.
  if (fs::exists(xml, ec) && !IsOurXml(xml))
    throw InstallError(xml + " exists and was not made by saver-pack; not replaced");

  out << "Installing \"" << label << "\" for every user:\n";
  CopyScreensaver(show, target, places.player, out);
  out << "  copied " << show << " to " << target << "\n";
  WriteText(xml,
            HackConfigXml(file, label, p.strings.aboutText(), p.header.secondsPerItem,
                          p.header.effectSpeed),
            0644);
  out << "  wrote its settings description " << xml << "\n"
      << "Each user adds this line to the programs: list of ~/.xscreensaver (or runs\n"
         "saver-pack install for a copy of their own), then chooses it in xscreensaver-settings:\n"
      << ProgramsEntry(label, file) << " \\n\\\n";
}

void UninstallSystem(const std::string& name, const InstallPlaces& places, std::ostream& out) {
  const std::string file = NameToFile(name);
  const std::string target = places.destDir + "/usr/libexec/xscreensaver/" + file;
  const std::string xml = places.destDir + "/usr/share/xscreensaver/config/" + file + ".xml";
  std::error_code ec;
  // Both files are examined before either is deleted, so a refusal over one leaves the other in
  // place too. One of them alone is enough to go on, which lets an interrupted uninstall be run
  // again.
  const bool hasTarget = fs::exists(target, ec), hasXml = fs::exists(xml, ec);
  if (hasTarget && !HoldsPackage(target))
    throw InstallError(target + " is not a slideshow screensaver; not removed");
  if (hasXml && !IsOurXml(xml))
    throw InstallError(xml + " was not made by saver-pack; not removed");
  if (!hasTarget && !hasXml) throw InstallError(name + " is not installed (no " + target + ")");
  for (const std::string& f : {target, xml}) {
    if (!fs::exists(f, ec)) continue;
    // A false result means the file was not removed, and the loop stops there; a hack already
    // deleted in the first round is not put back.
    if (!fs::remove(f, ec)) throw InstallError(WriteFailure(f, ec.value()));
    out << "Removed " << f << "\n";
  }
}

// Builds the label and path the way InstallUser does but writes nothing, so the two must be kept
// in step.
UserInstall UserInstallOf(const std::string& show, const InstallPlaces& places) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p);
  return {label, UserHackDir(places) + "/" + HackFileName(label)};
}

// Gives the path UninstallUser would remove for this name, without checking that anything is
// there.
std::string UserInstallPath(const std::string& name, const InstallPlaces& places) {
  return UserHackDir(places) + "/" + NameToFile(name);
}

}  // namespace saver
