// install --on-idle: the autostart entry that starts the idle watcher, its
// Exec line read back by the desktop entry rules, and uninstall.
#include "idle_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "project/manifest.h"
#include "support/test_files.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A file that cannot be opened reads as an empty string instead of throwing, so a missing entry
// shows up as a failed comparison or a missing key.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The parent folders come first because an ofstream does not create them and fails silently
// without them. The first test also relies on this to have the autostart folder in place before it
// puts a link there.
void WriteAll(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An Exec value as a desktop reads it: the string escapes first, then the
// arguments with their quoting undone, then "%%".
std::vector<std::string> ParseExec(const std::string& value) {
  // This pass has to come before the quoting is undone, because the entry is escaped twice. In the
  // file a dollar sign inside quotes is \\$, which becomes \$ here and a bare $ in the second
  // pass.
  std::string s;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      // A doubled backslash takes the last branch: the first one is dropped and the second kept as
      // itself.
      s += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      s += value[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  // any remembers that a quote was seen, so an argument written as "" still counts although cur is
  // empty.
  bool quoted = false, any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Only these four characters can be escaped inside quotes. A backslash before anything else,
    // or outside quotes, stays in the argument as an ordinary character.
    if (quoted && c == '\\' && i + 1 < s.size() &&
        std::string("\"`$\\").find(s[i + 1]) != std::string::npos) {
      cur += s[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      // A run of spaces ends one argument and adds no empty ones.
      if (any || !cur.empty()) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
    }
  }
  if (any || !cur.empty()) args.push_back(cur);
  for (std::string& a : args)
    for (size_t i; (i = a.find("%%")) != std::string::npos;) a.replace(i, 2, "%");
  return args;
}

// Splits at the first equals sign, so a value may hold more of them. Group headings and blank
// lines have none and are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> Keys(const std::string& entry) {
  std::map<std::string, std::string> keys;
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos && line[0] != '#')
      keys[line.substr(0, eq)] = line.substr(eq + 1);
  return keys;
}

// Every file below a folder with its bytes (links as their target's name).
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // Given the error code, a root that does not exist yields the end iterator and so an empty map.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    // Paths relative to the root let tests name an entry as "autostart/my_show.desktop". Folders
    // are not recorded, so an empty one left behind makes no difference to a comparison.
    const std::string rel = it->path().lexically_relative(root).string();
    // The link test must come first: is_regular_file follows links and would record the target's
    // bytes as if the file itself were there.
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      out[rel] = ReadAll(it->path().string());
  }
  return out;
}

TEST(AutostartEntry, ExecReadsBackAsTheProgramAndItsOption) {
  // From plain to hostile: a path that needs no quoting, one with a space, and one with quotes, a
  // backslash, a backtick, a dollar and a percent sign, each of which needs its own escape.
  for (const std::string program :
       {"/home/u/.local/share/Quillmoor/screensavers/my_show", "/home/my home/s",
        "/h/$HOME \"q\" back\\slash `x` 100%d;&|<>~*?#()'t"}) {
    const std::string entry = AutostartEntry("My Show", program, 42);
    EXPECT_EQ(ParseExec(Keys(entry)["Exec"]),
              (std::vector<std::string>{program, "--on-idle", "42"}))
        << Keys(entry)["Exec"];
  }
  const auto keys = Keys(AutostartEntry("My Show", "/p", 5));
  EXPECT_EQ(keys.at("Type"), "Application");
  EXPECT_NE(keys.at("Name").find("My Show"), std::string::npos);
}

class IdleInstall : public ::testing::Test {
 protected:
  // The config folder is only named here, not created, so a test can tell from its existence that
  // the command wrote there. The expected file names come from the title "My Show", not from
  // MyShow.scr.
  void SetUp() override {
    home = dir.File("my home");  // a space: the Exec line needs its quotes
    config = dir.File("config");
    fs::create_directories(home);
    WriteFileBytes(dir.File("a.png"), test::SolidPng(32, 24, Qt::red));
    WriteAll(dir.File("show.json"), R"({"strings": {"title": "My Show"}, "items": ["a.png"]})");
    show = dir.File("MyShow.scr");
    WritePackagedPlayer(SAVER_BINARY, BuildPackage(LoadManifest(dir.File("show.json"), "x")), show);
    copy = home + "/.local/share/Quillmoor/screensavers/my_show";
    entry = config + "/autostart/my_show.desktop";
  }
  // Runs the tool with both home variables pointing into the temporary folder, so the real user's
  // files are not touched. Error output is merged into out. The result is the raw wait status,
  // which is 0 only for a clean exit with code 0.
  int Run(const std::string& args, std::string* out = nullptr) {
    const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + config + "' " +
                                SAVER_PACK_BINARY + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (out) *out = text;
    return pclose(p);
  }
  TempDir dir;
  std::string home, config, show, copy, entry;
};

TEST_F(IdleInstall, TheEntryRunsTheCopyAndUninstallTakesOnlyIt) {
  // The user's own configuration, and a link where the entry goes.
  WriteAll(config + "/autostart/other.desktop", "[Desktop Entry]\nExec=other\n");
  WriteAll(config + "/sway/config", "bar {}\n");
  WriteAll(dir.File("linked"), "not ours");
  fs::create_symlink(dir.File("linked"), entry);
  // The snapshot leaves out the entry's own path, the one place where install may change
  // something.
  auto before = Tree(config);
  before.erase("autostart/my_show.desktop");

  std::string out;
  ASSERT_EQ(Run("install '" + show + "' --on-idle 300", &out), 0) << out;
  EXPECT_TRUE(fs::is_regular_file(copy));
  EXPECT_NE(ReadAll(home + "/.xscreensaver").find(copy), std::string::npos) << "installed as ever";
  ASSERT_FALSE(fs::is_symlink(entry)) << "the link is replaced, not written through";
  EXPECT_EQ(ReadAll(dir.File("linked")), "not ours");
  const auto keys = Keys(ReadAll(entry));
  EXPECT_EQ(ParseExec(keys.at("Exec")), (std::vector<std::string>{copy, "--on-idle", "300"}));
  EXPECT_EQ(keys.at("Type"), "Application");
  EXPECT_EQ(keys.at("X-GNOME-Autostart-enabled"), "true");
  EXPECT_NE(out.find("exec '" + copy + "' --on-idle 300\n"), std::string::npos) << out;
  EXPECT_NE(out.find("exec-once = '" + copy + "' --on-idle 300\n"), std::string::npos) << out;
  auto after = Tree(config);
  after.erase("autostart/my_show.desktop");
  EXPECT_EQ(after, before) << "nothing else in the configuration changes";

  // Uninstall is given the title, not the path of the copy or of the package.
  ASSERT_EQ(Run("uninstall 'My Show'", &out), 0) << out;
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(copy));
  // The snapshot has no my_show entry, so equality also demands that the replaced link is not put
  // back.
  EXPECT_EQ(Tree(config), before);
}

TEST_F(IdleInstall, ABadNumberOfSecondsWritesNothing) {
  // Zero, a sign of either kind, letters, trailing letters, a fraction, nothing at all and a
  // number that is too large.
  for (const char* seconds : {"0", "-5", "abc", "12x", "1.5", "", "99999999", "+3"}) {
    std::string out;
    // The quotes make the empty case reach the tool as an empty argument. Without them the option
    // would have no value, which is a different error.
    EXPECT_NE(Run("install '" + show + "' --on-idle '" + seconds + "'", &out), 0) << seconds;
    EXPECT_NE(out.find("--on-idle needs a whole number of seconds"), std::string::npos) << out;
    EXPECT_TRUE(Tree(home).empty()) << seconds;
    EXPECT_FALSE(fs::exists(config)) << seconds;
  }
}

}  // namespace
}  // namespace saver
