/*
 * Installs a show so that the session starts it as an idle watcher, and takes it out again.
 * Installing checks the seconds, the copy's path and whatever stands at the entry's place before
 * InstallUser copies the show; the autostart entry is written last. Uninstalling goes the other
 * way, the entry first and then the copy. Both get the entry's path from the copy's path through
 * EntryPath, so a change there would make uninstall miss entries written before. The mark line
 * inside the entry tells it from one the user wrote.
 */
#include "idle_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace saver {
namespace {

// Marks the entries we made: uninstall removes only those.
constexpr std::string_view kMark = "X-Saver-Pack-Show=";

// A value of a desktop entry string key: backslash and control characters escaped.
std::string StringValue(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\t': o += "\\t"; break;
      case '\r': o += "\\r"; break;
      default: o += c;
    }
  }
  return o;
}

// A word for sh (sway and Hyprland run `exec` lines through it).
std::string ShellWord(const std::string& s) {
  bool plain = !s.empty();
  for (unsigned char c : s)
    if (!(std::isalnum(c) || std::strchr("/._+,:@%-", c))) plain = false;
  if (plain) return s;
  std::string o = "'";
  // Inside single quotes sh takes every character as it is except the quote itself, so each one
  // closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return o + "'";
}

std::string EntryPath(const InstallPlaces& places, const std::string& program) {
  return AutostartDir(places) + "/" + fs::path(program).filename().string() + ".desktop";
}

// Whether the file at `path` (not followed when it is a link) is an entry we made.
bool IsOurEntry(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file that cannot be opened yields no lines and so counts as not ours, which leaves it in
  // place.
  std::ifstream f(path, std::ios::binary);
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(kMark, 0) == 0) return true;
  return false;
}

}  // namespace

int ParseIdleSeconds(const std::string& text) {
  const std::string bad = "--on-idle needs a whole number of seconds from 1 to " +
                          std::to_string(kMaxIdleSeconds) + ", not \"" + text + "\"";
  // kMaxIdleSeconds has seven digits, so a longer text is refused before the sum is formed and n
  // stays below 10000000. Leading zeros count towards the seven.
  if (text.empty() || text.size() > 7) throw InstallError(bad);
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw InstallError(bad);
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxIdleSeconds) throw InstallError(bad);
  return int(n);
}

std::string DesktopExecArgument(const std::string& argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = argument.empty();
  for (char c : argument)
    if (kReserved.find(c) != std::string_view::npos) quote = true;
  // Two layers of escapes, innermost first: the Exec quoting here, then StringValue over the whole
  // result. A path a$b becomes "a\$b" and is written as "a\\$b"; a reader undoes them in the
  // reverse order.
  std::string o = quote ? "\"" : "";
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) o += '\\';
    if (c == '%') o += '%';
    o += c;
  }
  if (quote) o += '"';
  return StringValue(o);
}

std::string AutostartEntry(const std::string& label, const std::string& program, int seconds) {
  const std::string n = std::to_string(seconds);
  return "[Desktop Entry]\n"
         "# Made by saver-pack install --on-idle; saver-pack uninstall removes it.\n"
         "Type=Application\n"
         "Name=" +
         StringValue(label) +
         " (screensaver)\n"
         "Comment=Plays the slideshow after " +
         n +
         " seconds without input\n"
         "Exec=" +
         DesktopExecArgument(program) + " --on-idle " + n +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n" +
         std::string(kMark) + StringValue(fs::path(program).filename().string()) + "\n";
}

std::string AutostartDir(const InstallPlaces& places) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored, not an error; $HOME is checked only when it is needed.
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  if (places.home.empty() || places.home[0] != '/')
    throw InstallError("$HOME is not set to an absolute folder");
  return places.home + "/.config/autostart";
}

void InstallUserOnIdle(const std::string& show, const std::string& seconds,
                       const InstallPlaces& places, std::ostream& out) {
  const int n = ParseIdleSeconds(seconds);
  const UserInstall where = UserInstallOf(show, places);
  for (unsigned char c : where.path)
    if (c < 0x20 || c == 0x7f)
      throw InstallError("the path " + where.path + " cannot be written in an autostart entry");
  const std::string entry = EntryPath(places, where.path);
  struct stat st {};
  // places.force does not help here: a regular file without our mark is never replaced. A link
  // passes, since WriteText replaces the link itself and leaves its target alone.
  if (lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !IsOurEntry(entry))
    throw InstallError(entry + " exists and was not made by saver-pack; not replaced");

  // The copy comes first, so a show that fails to install leaves no entry that would start it at
  // login.
  InstallUser(show, places, out);
  std::error_code ec;
  fs::create_directories(fs::path(entry).parent_path(), ec);
  if (ec)
    throw InstallError("cannot make " + fs::path(entry).parent_path().string() + ": " +
                       ec.message());
  WriteText(entry, AutostartEntry(where.label, where.path, n), 0644);
  // These lines go through sh, so the path is quoted by the rules of sh and not by those of Exec.
  const std::string command = ShellWord(where.path) + " --on-idle " + std::to_string(n);
  out << "  wrote the autostart entry " << entry << ": from your next login it plays after " << n
      << " seconds without input\n"
      << "    (GNOME, KDE Plasma, Xfce, Cinnamon, MATE and LXQt start it with the session)\n"
      << "On sway, add this line to ~/.config/sway/config instead:\n"
      << "  exec " << command << "\n"
      << "On Hyprland, add this line to ~/.config/hypr/hyprland.conf:\n"
      << "  exec-once = " << command << "\n";
}

void UninstallUserAndAutostart(const std::string& name, const InstallPlaces& places,
                               std::ostream& out) {
  const std::string program = UserInstallPath(name, places);
  const std::string entry = EntryPath(places, program);
  bool removed = false;
  if (IsOurEntry(entry)) {
    if (unlink(entry.c_str()) != 0)
      throw InstallError("cannot remove " + entry + ": " + std::strerror(errno));
    out << "Removed the autostart entry " << entry << "\n";
    removed = true;
  }
  std::error_code ec;
  // Looked up before UninstallUser, which may remove the copy. Its error is dropped only when an
  // entry was removed and no copy was there to begin with.
  const bool copyThere = fs::is_regular_file(program, ec);
  try {
    UninstallUser(name, places, out);
  } catch (const InstallError&) {
    // Only the entry was left: that was the install's last trace.
    if (!removed || copyThere) throw;
  }
}

}  // namespace saver
