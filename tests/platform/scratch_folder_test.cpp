/*
 * Checks the life of a process's private scratch folder under $XDG_RUNTIME_DIR: made on request,
 * kept between calls, made anew when it is gone or replaced, and removed at the end. Folder names
 * carry the owner's process id, by which the leftovers of dead processes are told from folders
 * still in use. The environment variable and the current folder are state of the whole process, so
 * each test that makes a folder removes it, and those that redirect the variable do so before the
 * first call and restore it last.
 */
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

// $XDG_RUNTIME_DIR pointed at a folder of the test's own while it lives.
class RuntimeDir {
 public:
  RuntimeDir() {
    // Copied before setenv, which may invalidate the pointer getenv returned. The optional keeps a
    // variable that was unset apart from one that was empty.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  ~RuntimeDir() {
    // Comes first, while the variable still names this folder. `dir_` itself is destroyed only
    // after this body has run.
    RemoveScratchFolder();
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  const std::string& path() const { return dir_.path(); }

 private:
  test::TempDir dir_;
  std::optional<std::string> saved_;
};

// With a trailing slash, parent_path() of "/run/x/" is "/run/x" and the filename is empty, and
// lstat would follow a link at that name. The checks on the folder itself therefore need the bare
// name.
std::string NoSlash(std::string p) {
  if (!p.empty() && p.back() == '/') p.pop_back();
  return p;
}

// A real folder (not a link), this user's, mode 0700, named for this
// process, in the runtime folder.
void ExpectPrivate(const std::string& folder, const std::string& base) {
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  const fs::path p = NoSlash(folder);
  EXPECT_EQ(p.parent_path(), fs::path(base)) << folder;
  EXPECT_EQ(ScratchFolderOwnerPid(p.filename().string()), long(getpid())) << folder;
  struct stat st {};
  // lstat looks at the entry itself; stat would report the target of a link and let one pass as a
  // folder.
  ASSERT_EQ(lstat(p.c_str(), &st), 0) << folder;
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder << " is not a real folder";
  EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  EXPECT_EQ(st.st_uid, getuid()) << folder;
}

TEST(ScratchFolder, IsPrivateStableAndMadeAgainWhenRemoved) {
  RuntimeDir run;
  const std::string folder = GetScratchFolder();
  ExpectPrivate(folder, run.path());
  EXPECT_EQ(GetScratchFolder(), folder) << "the same folder on a second call";

  // Removed: made again.
  fs::remove_all(NoSlash(folder));
  const std::string again = GetScratchFolder();
  ExpectPrivate(again, run.path());
  EXPECT_EQ(GetScratchFolder(), again);

  // Things planted in its place are refused: a new folder is made and the
  // planted one is not written to.
  const fs::path decoy = fs::path(run.path()) / "decoy";
  fs::create_directory(decoy);
  struct Plant {
    const char* name;
    void (*plant)(const fs::path& at, const fs::path& decoy);
  };
  const Plant plants[] = {
      {"a link to another folder",
       [](const fs::path& at, const fs::path& decoy) { fs::create_directory_symlink(decoy, at); }},
      {"a folder open to everyone",
       [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         // create_directory is subject to the umask, so the open mode has to be set explicitly.
         fs::permissions(at, fs::perms::all, fs::perm_options::replace);
       }},
  };
  // Each round plants its decoy at the path handed out last, so GetScratchFolder meets it under
  // the very name it gave before and has to choose another.
  std::string current = again;
  for (const Plant& k : plants) {
    const fs::path at = NoSlash(current);
    fs::remove_all(at);
    k.plant(at, decoy);
    const std::string made = GetScratchFolder();
    EXPECT_NE(made, current) << k.name;
    ExpectPrivate(made, run.path());
    // fs::remove takes away a link without touching its target, and throws on a folder that is not
    // empty, so a file written into the planted folder would fail the test here.
    fs::remove(at);
    current = made;
  }

  // A link put in its place before the end is removed itself, never followed.
  WriteFileBytes((decoy / "keep").string(), Bytes(10, 1));
  fs::remove_all(NoSlash(current));
  fs::create_directory_symlink(decoy, NoSlash(current));
  RemoveScratchFolder();
  EXPECT_TRUE(fs::exists(decoy / "keep"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(NoSlash(current))));
}

TEST(ScratchFolder, PackageExtensionsCannotLeaveTheFolder) {
  const struct {
    const char* ext;
    const char* expected;
  } cases[] = {
      {".JPG", ".JPG"}, {"/../../x", "....x"}, {"..\\..\\x", "....x"}, {".a b\n", ".ab"}, {"", ""},
  };
  // Separators, spaces and control characters are dropped while dots stay: "/../../x" becomes
  // "....x", which without a slash is just part of a file name.
  for (const auto& k : cases) EXPECT_EQ(SanitizeExtension(k.ext), k.expected) << k.ext;

  const std::string path = ScratchFile(kScratchItem, "/../../../etc/passwd");
  EXPECT_EQ(fs::path(path).parent_path().string() + "/", GetScratchFolder());
  EXPECT_EQ(fs::path(path).filename().string(), "SSIMG......etcpasswd");
  RemoveScratchFolder();
}

TEST(ScratchFolder, FoldersLeftByDeadProcessesGoAtStart) {
  test::TempDir run;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
  // A process that has ended: its id is free now.
  const pid_t child = fork();
  // _exit leaves the forked child without running the test program's exit handlers or flushing its
  // copied buffers.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child still holds its process id and would look alive.
  waitpid(child, nullptr, 0);
  // Builds saver-<pid>-<tail> with a subfolder and a file inside, so removing one takes a
  // recursive delete.
  auto folder = [&](long pid, const char* tail) {
    const fs::path p = fs::path(run.path()) / ("saver-" + std::to_string(pid) + "-" + tail);
    fs::create_directories(p / "sub");
    WriteFileBytes((p / "SSSND.MP3").string(), Bytes(100, 1));
    return p;
  };
  const fs::path dead = folder(child, "0123456789abcdef");
  const fs::path live = folder(getpid(), "00000000ffffffff");
  const fs::path init = folder(1, "00000000aaaaaaaa");  // alive, and maybe not ours to signal
  const fs::path odd = folder(child, "0123");           // not a name of ours
  // A link named like a dead folder is neither followed nor removed.
  const fs::path target = folder(getpid(), "1111111111111111");
  const fs::path link = fs::path(run.path()) /
                        ("saver-" + std::to_string(child) + "-2222222222222222");
  fs::create_directory_symlink(target, link);

  // Just `dead` counts: it alone is a real folder with a full name and the id of an ended process.
  EXPECT_EQ(RemoveStaleScratchFolders(), 1);
  EXPECT_FALSE(fs::exists(dead));
  for (const fs::path& kept : {live, init, odd, target})
    EXPECT_TRUE(fs::exists(kept / "SSSND.MP3")) << kept;
  EXPECT_TRUE(fs::is_symlink(link));

  const std::string mine = GetScratchFolder();
  // The returned path ends in a slash, so parent_path() merely strips that and filename() then
  // gives the folder's name.
  EXPECT_EQ(ScratchFolderOwnerPid(fs::path(mine).parent_path().filename().string()), long(getpid()))
      << mine;
  EXPECT_EQ(RemoveStaleScratchFolders(), 0) << "our own folder stays";
  EXPECT_TRUE(fs::is_directory(mine));
  RemoveScratchFolder();
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(ScratchFolder, OwnerFromTheName) {
  EXPECT_EQ(ScratchFolderOwnerPid("saver-42-0123456789abcdef"), 42);
  // In turn: no process id, an empty one, one with a letter in it, upper-case hex digits, too
  // short a tail, another prefix, and process id 0.
  for (const char* bad : {"saver-0123456789abcdef", "saver--0123456789abcdef",
                          "saver-4x-0123456789abcdef", "saver-42-0123456789ABCDEF", "saver-42-0123",
                          "other-42-0123456789abcdef", "saver-0-0123456789abcdef"})
    EXPECT_EQ(ScratchFolderOwnerPid(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace saver
