// A screensaver opened as a project: nothing already at the project's place
// is replaced, and a folder that cannot be written sends the project to the
// user's own.
#include <gtest/gtest.h>

#include <QDir>

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "project/show_import.h"
#include "project/show_project.h"
#include "support/test_files.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One item and one melody: the entries the import writes.
void WriteScreensaver(const std::string& file) {
  PackageContent c;
  c.strings.title() = "Beach";
  PackageContent::Item item;
  item.record.extension = ".JPG";
  item.data.bytes = test::RandomBytes(300, 1);
  c.items.push_back(item);
  PackageContent::Melody melody;
  melody.record.extension = ".MID";
  melody.data.bytes = test::RandomBytes(200, 2);
  c.melodies.push_back(melody);
  test::WritePackagedFile(file, c);
}

// Every file under `folder` with its bytes.
std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path().string());
  return files;
}

TEST(ImportPlaces, WhatIsThereStaysByteForByteAndTheProjectTakesTheFirstFreeName) {
  struct Case {
    const char* name;
    std::vector<std::string> there;  // files made before; "x/" a folder
    std::string expected;            // the project's name
  };
  const Case cases[] = {
      {"nothing there", {}, "Beach"},
      {"a project file", {"Beach.json"}, "Beach-2"},
      {"an entry folder", {"Beach-files/item-00001.JPG"}, "Beach-2"},
      {"an empty folder", {"Beach-files/"}, "Beach-2"},
      {"both, and half of the next",
       {"Beach.json", "Beach-files/melody-00001.MID", "Beach-2-files/"},
       "Beach-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string scr = dir.File("Beach.scr");
    WriteScreensaver(scr);
    for (const std::string& f : c.there) {
      fs::create_directories(fs::path(dir.File(f)).parent_path());
      if (!f.ends_with('/')) WriteFileBytes(dir.File(f), test::RandomBytes(50, 9));
    }
    const std::map<std::string, Bytes> before = Snapshot(dir.path());

    const ShowProject project = ShowProject::Open(scr);
    EXPECT_EQ(project.file(), dir.File(c.expected + ".json"));
    EXPECT_TRUE(project.modified());
    ASSERT_EQ(project.show().items.size(), 1u);
    EXPECT_EQ(fs::path(project.show().items[0].file).parent_path(),
              dir.File(c.expected + "-files"));
    EXPECT_EQ(ReadFileBytes(project.show().melodies.at(0).file), test::RandomBytes(200, 2));
    // Everything that was there is as it was, and nothing else was written
    // but the new entry folder.
    std::map<std::string, Bytes> after = Snapshot(dir.path());
    std::erase_if(after, [&](const auto& f) {
      return f.first.starts_with(dir.File(c.expected + "-files/"));
    });
    EXPECT_EQ(after, before);
    for (const std::string& f : c.there) {
      if (f.ends_with('/')) {
        EXPECT_TRUE(fs::is_empty(dir.File(f))) << f;
      }
    }
  }
}

TEST(ImportPlaces, ImportToATakenPlaceRefusesAndWritesNothing) {
  TempDir dir;
  const std::string scr = dir.File("Beach.scr");
  WriteScreensaver(scr);
  WriteFileBytes(dir.File("Beach.json"), test::RandomBytes(50, 9));
  fs::create_directories(dir.File("full"));
  WriteFileBytes(dir.File("full/kept.txt"), test::RandomBytes(50, 8));
  const std::map<std::string, Bytes> before = Snapshot(dir.path());
  EXPECT_THROW(ShowProject::Import(scr, PlacesBeside(scr)), ShowImportError);
  EXPECT_THROW(ShowProject::Import(scr, {dir.File("new.json"), dir.File("full")}), ShowImportError);
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_FALSE(fs::exists(dir.File("Beach-files")));
  // A damaged screensaver leaves no folder behind either.
  WriteFileBytes(dir.File("Bare.scr"), test::FakePlayerBytes());
  EXPECT_THROW(ShowProject::Open(dir.File("Bare.scr")), std::exception);
  EXPECT_THROW(ShowProject::Import(dir.File("Bare.scr"), PlacesBeside(dir.File("Bare.scr"))),
               ShowImportError);
  EXPECT_FALSE(fs::exists(dir.File("Bare-files")));
}

// The file accesses of this thread as an ordinary user's while it lives:
// root writes into a read-only folder all the same. (The file user and
// the capabilities it drops are the calling thread's alone.)
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : was_(geteuid() == 0 ? setfsuid(65534) : -1) {}
  ~AsOrdinaryUser() {
    if (was_ >= 0) setfsuid(uid_t(was_));
  }

 private:
  int was_;
};

TEST(ImportPlaces, AScreensaverInAFolderThatCannotBeWrittenGoesToTheUsersDocuments) {
  TempDir dir;
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(dir.File("home")));
  fs::create_directories(dir.File("home/Documents"));
  fs::create_directories(dir.File("system"));
  const std::string scr = dir.File("system/Beach.scr");
  WriteScreensaver(scr);
  // Another user's folder the user cannot write, and their own.
  fs::permissions(dir.File("system"), fs::perms(0555));
  fs::permissions(dir.File("home"), fs::perms(0777));
  fs::permissions(dir.File("home/Documents"), fs::perms(0777));
  std::string file;
  std::string error;
  bool writable = false;
  {
    AsOrdinaryUser user;
    std::error_code ec;
    writable = fs::create_directory(dir.File("system/probe"), ec);
    try {
      if (!writable) file = ShowProject::Open(scr).file();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  qputenv("HOME", home);
  if (writable) GTEST_SKIP() << "this process writes into a read-only folder all the same";
  EXPECT_EQ(error, "");
  const std::string fallback =
      QDir(QString::fromStdString(dir.File("home"))).filePath("Documents/Beach.json").toStdString();
  // Documents, unless the desktop's settings name another folder.
  EXPECT_TRUE(file == fallback || file == dir.File("home/Beach.json")) << file;
  EXPECT_TRUE(fs::is_directory(fs::path(file).parent_path() / "Beach-files"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("system")), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace saver
