// The programs' own options: --help and --version on each, and the command
// lines saver-pack refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/test_files.h"

namespace saver {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

ProgramRun RunProgram(const std::string& program, const std::string& args) {
  test::TempDir dir;
  const std::string errFile = dir.File("err");
  // No home to install into: a command line that got through would fail on it.
  const std::string command = "cd '" + dir.path() + "' && HOME= " + program + " " + args + " 2>'" +
                              errFile + "'";
  ProgramRun r;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

TEST(ProgramOptions, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::string program, args, out;
    bool whole;  // `out` is all of it, else how it begins
  };
  std::vector<Case> cases = {
      {SAVER_BINARY, "--help", "usage: saver [/s", false},
      {SAVER_BINARY, "--version", "saver " SAVER_VERSION "\n", true},
      // Wherever it stands, unless it is a value.
      {SAVER_BINARY, "--root --version", "saver " SAVER_VERSION "\n", true},
      {SAVER_PACK_BINARY, "--help", "usage: saver-pack MANIFEST.json", false},
      {SAVER_PACK_BINARY, "install -h", "usage: saver-pack MANIFEST.json", false},
      {SAVER_PACK_BINARY, "--version", "saver-pack " SAVER_VERSION "\n", true},
      {SAVER_PACK_BINARY, "-o --version --version", "saver-pack " SAVER_VERSION "\n", true},
  };
#ifdef SAVER_FLASH_BINARY
  cases.push_back({SAVER_FLASH_BINARY, "--help", "usage: saver-flash", false});
  cases.push_back({SAVER_FLASH_BINARY, "--version", "saver-flash " SAVER_VERSION "\n", true});
#endif
  for (const Case& c : cases) {
    const std::string what = c.program + " " + c.args;
    const ProgramRun r = RunProgram(c.program, c.args);
    EXPECT_EQ(r.exitCode, 0) << what;
    const std::string got = c.whole ? r.out : r.out.substr(0, c.out.size());
    EXPECT_EQ(got, c.out) << what << "\n" << r.out;
    EXPECT_EQ(r.err, "") << what;
  }
  // The usage names every option the program reads.
  const std::string usage = RunProgram(SAVER_PACK_BINARY, "--help").out;
  for (const char* option : {"-o ", "--output", "--player", "--package-only", "--dump", "--system",
                             "--force", "--destdir", "--on-idle", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(ProgramOptions, SaverPackRefusesWrongCommandLines) {
  const struct {
    const char* args;
    const char* message;  // the line before the usage; "" for the usage alone
    int exitCode;
  } cases[] = {
      {"--bogus show.json -o x.scr", "unexpected argument --bogus", 2},
      {"show.json other.json -o x.scr", "unexpected argument other.json", 2},
      {"show.json - -o x.scr", "unexpected argument -", 2},
      {"--output=x.scr show.json", "unexpected argument --output=x.scr", 2},
      {"show.json -o", "-o needs a value", 2},
      {"--dump", "--dump needs a value", 2},
      {"install show.scr --on-idle", "--on-idle needs a value", 2},
      // Options of the commands only, and of the command that has them.
      {"show.json -o x.scr --system", "unexpected argument --system", 2},
      {"show.json -o x.scr --destdir d", "unexpected argument --destdir", 2},
      {"import a.scr -o x.scr --force", "unexpected argument --force", 2},
      {"uninstall a --on-idle 5", "unexpected argument --on-idle", 2},
      {"uninstall a b", "unexpected argument b", 2},
      // A --help after the fault comes too late.
      {"--bogus --help", "unexpected argument --bogus", 2},
      {"show.json", "", 2},
      {"-o x.scr", "", 2},
      {"install", "", 2},
      {"import a.scr", "", 2},
      {"uninstall --system", "", 2},
  };
  for (const auto& c : cases) {
    const ProgramRun r = RunProgram(SAVER_PACK_BINARY, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    const std::string expected = *c.message ? std::string("saver-pack: ") + c.message + "\nusage: "
                                            : "usage: ";
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << c.args << "\n" << r.err;
  }
  // Read right, refused by the command itself.
  const ProgramRun both = RunProgram(SAVER_PACK_BINARY, "install a.scr --on-idle 5 --system");
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_EQ(both.err, "saver-pack: --on-idle installs for you, not with --system\n");
}

}  // namespace
}  // namespace saver
