// A project saved and read back, and a screensaver opened as a project and
// made again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "project/manifest.h"
#include "project/show_import.h"
#include "project/show_project.h"
#include "support/full_manifest.h"
#include "support/test_files.h"

namespace saver {
namespace {

using test::TempDir;

// Runs a shell command and returns what it writes to its standard output. The status is the one
// pclose gives, so it is known only after the output has been read to its end; zero means that the
// command succeeded.
std::string Run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  // Appends by the count read, so zero bytes in the output are kept. A count of 0 ends the loop.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// Builds a package with the real pack tool. The single quotes keep a path with a space, such as
// "Full Show.scr", one argument; a path holding a single quote would break the command. Error
// output is merged in, so a failed run shows its message in the test log.
std::string Pack(const std::string& manifest, const std::string& output) {
  int status = 0;
  const std::string out = Run(std::string(SAVER_PACK_BINARY) + " '" + manifest + "' -o '" + output +
                                  "' --player " + SAVER_BINARY + " 2>&1",
                              &status);
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Returns the tool's listing of a package. Error output is not merged in here, so two listings can
// be compared as they are.
std::string Dump(const std::string& file) {
  int status = 0;
  const std::string out = Run(std::string(SAVER_PACK_BINARY) + " --dump '" + file + "'", &status);
  EXPECT_EQ(status, 0);
  return out;
}

TEST(ProjectFile, ASavedProjectReadsBackIdenticalFromAnotherFolder) {
  TempDir dir;
  test::WriteFullManifest(dir.path());
  ShowProject project = ShowProject::Open(dir.File("show.json"));
  EXPECT_FALSE(project.modified());
  // Stops the test here if the count is wrong, because the next line indexes the second item
  // without a bounds check.
  ASSERT_EQ(project.show().items.size(), 2u);
  EXPECT_EQ(project.show().items[1].record.captionText, "Two\r\nlines");
  EXPECT_EQ(project.show().sounds.at(0).packed, false);
  // Edits of every kind, so that the saved show differs from the manifest.
  project.SetString(PackageStrings::AboutText, "Caf\xE9");
  project.Change<ItemRecord>(&ShowContent::items, {0}, [](ShowItem& i) {
    // The length 3 is passed because the first byte is zero: without it the string would end there
    // and be empty.
    i.record.effects = std::string("\x00\x05\x78", 3);
    i.record.captionColor = 0x00ABCDEF;
    i.record.sizeMode = 3;
  });
  // Brings the second melody, n.mp3, to the front. The last check of this test reads melody 0 and
  // relies on this move.
  project.Move<MelodyRecord>(&ShowContent::melodies, {1}, 0);
  project.SetFile(&ShowContent::background, "");

  // Two folders below the manifest, so that the saved names must climb up twice, as in
  // "../../b.png".
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("saved/deeper"))));
  project.SaveAs(dir.File("saved/deeper/p.json"));
  EXPECT_FALSE(project.modified());
  const ShowProject again = ShowProject::Open(dir.File("saved/deeper/p.json"));
  // The comparison covers the file paths too, so the relative names in the saved file must resolve
  // back to the same full paths.
  EXPECT_EQ(again.show(), project.show());
  EXPECT_FALSE(again.modified());

  // The files are named relative to the project, so a project copied with
  // its files keeps working.
  QFile f(QString::fromStdString(dir.File("saved/deeper/p.json")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray json = f.readAll();
  EXPECT_FALSE(json.contains(QByteArray::fromStdString(dir.path()))) << json.toStdString();
  EXPECT_TRUE(json.contains("\"../../b.png\"")) << json.toStdString();

  // The package tool reads the saved project as the manifest it is.
  const PackageContent made = LoadManifest(dir.File("saved/deeper/p.json"), "unused");
  EXPECT_EQ(made.header, project.show().header);
  EXPECT_EQ(made.strings, project.show().strings);
  EXPECT_EQ(made.items.at(0).record, project.show().items.at(0).record);
  // Melody 0 holds the content of n.mp3, which shows that the new order was saved and that its
  // relative path was found.
  EXPECT_EQ(made.melodies.at(0).data.bytes, ReadFileBytes(dir.File("n.mp3")));
}

// Presentation or screensaver is the project's choice, not the package's:
// kept in the project file only when it is a presentation, so a project of
// a screensaver reads and packs exactly as every manifest did before.
TEST(ProjectFile, ThePresentationChoiceIsKeptInTheProjectAndLeavesThePackageAlone) {
  TempDir dir;
  test::WriteFullManifest(dir.path());
  ShowProject project = ShowProject::Open(dir.File("show.json"));
  EXPECT_FALSE(project.show().presentation) << "no key: a screensaver";
  // A copy taken before the change, to compare with the show after the undo further down.
  const ShowContent screensaver = project.show();
  project.SetPresentation(true);
  EXPECT_EQ(project.UndoText(), "Make a presentation");
  project.SaveAs(dir.File("presentation.json"));
  const ShowProject reopened = ShowProject::Open(dir.File("presentation.json"));
  EXPECT_TRUE(reopened.show().presentation);
  EXPECT_EQ(reopened.show(), project.show());
  Pack(dir.File("presentation.json"), dir.File("Show.exe"));
  Pack(dir.File("show.json"), dir.File("Show.scr"));
  // Both projects come from the same manifest and differ in the presentation choice, so equal
  // bytes show that the choice adds nothing to the package.
  EXPECT_EQ(ReadFileBytes(dir.File("Show.exe")), ReadFileBytes(dir.File("Show.scr")));
  // Opened again, each is what its name made it.
  EXPECT_TRUE(ShowProject::Open(dir.File("Show.exe")).show().presentation);
  EXPECT_FALSE(ShowProject::Open(dir.File("Show.scr")).show().presentation);

  // The step is still undoable after SaveAs. The Save that follows writes to presentation.json,
  // the file SaveAs moved the project to.
  project.Undo();
  EXPECT_EQ(project.show(), screensaver);
  project.Save();
  const Bytes json = ReadFileBytes(dir.File("presentation.json"));
  // The key has to be gone from the file altogether, not written as false.
  EXPECT_EQ(std::string(json.begin(), json.end()).find("presentation"), std::string::npos);
  EXPECT_FALSE(ShowProject::Open(dir.File("presentation.json")).show().presentation);

  try {
    // The value is a string where a yes-or-no value belongs. The try block is used instead of
    // EXPECT_THROW because the message must name the key at fault.
    ParseProject(R"({"presentation": "yes"})", dir.path(), "Bad");
    ADD_FAILURE() << "accepted";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("presentation"), std::string::npos) << e.what();
  }
}

TEST(ProjectFile, AScreensaverOpenedAsAProjectIsMadeAgainToTheSamePackage) {
  TempDir dir;
  test::WriteFullManifest(dir.path());
  const std::string original = dir.File("Full Show.scr");
  Pack(dir.File("show.json"), original);

  ShowProject project = ShowProject::Open(original);
  // The project file takes the screensaver's name with .json in the same folder; the unpacked
  // entries go to "Full Show-files" beside it.
  EXPECT_EQ(project.file(), dir.File("Full Show.json"));
  EXPECT_TRUE(project.modified()) << "not saved yet";
  // Every entry came out as it went in.
  const ShowContent& show = project.show();
  EXPECT_EQ(ReadFileBytes(show.items.at(1).file), ReadFileBytes(dir.File("b.png")));
  EXPECT_EQ(ReadFileBytes(show.exitBanner), ReadFileBytes(dir.File("exit.png")));
  EXPECT_EQ(ReadFileBytes(show.previewImage), ReadFileBytes(dir.File("preview.bmp")));
  EXPECT_EQ(ReadFileBytes(show.melodies.at(1).file), ReadFileBytes(dir.File("n.mp3")));
  EXPECT_EQ(QFileInfo(QString::fromStdString(show.items[0].file)).absolutePath().toStdString(),
            dir.File("Full Show-files"));
  // The project equals the manifest's own reading.
  ShowContent fromManifest = LoadProject(dir.File("show.json"), "unused");
  ShowContent imported = show;
  // Blanks out the file paths, which differ because the import points to its unpacked copies. A
  // single section file becomes "" or "named", so a section present on one side alone still makes
  // the shows unequal. Entries of the lists all become "named"; their records, order and number
  // are still compared.
  auto forget = [](ShowContent& s) {
    for (std::string* f :
         {&s.flashControl, &s.previewImage, &s.configBanner, &s.exitBanner, &s.logo, &s.background})
      *f = f->empty() ? "" : "named";
    for (auto& e : s.items) e.file = "named";
    for (auto& e : s.masks) e.file = "named";
    for (auto& e : s.sounds) e.file = "named";
    for (auto& e : s.melodies) e.file = "named";
  };
  forget(fromManifest);
  forget(imported);
  EXPECT_EQ(imported, fromManifest);

  // The pack tool reads the project from disk, so the import must be saved before it is packed
  // again.
  project.Save();
  const std::string remade = dir.File("Remade.scr");
  Pack(project.file(), remade);
  // The listings are compared first because a difference between them is readable; the byte
  // comparison after it is the stricter one.
  EXPECT_EQ(Dump(remade), Dump(original));
  EXPECT_EQ(ReadFileBytes(remade), ReadFileBytes(original));
}

TEST(ProjectFile, AFileThatIsNeitherFailsClearly) {
  TempDir dir;
  const Bytes player = test::FakePlayerBytes();
  WriteFileBytes(dir.File("bare.scr"), player);
  try {
    ShowProject::Open(dir.File("bare.scr"));
    ADD_FAILURE() << "opened a file without a package";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("manifest"), std::string::npos) << e.what();
  }
  // Called directly, the import reports its own error type, while ShowProject::Open gives a
  // ManifestError for the same file.
  EXPECT_THROW(ImportScreensaver(dir.File("bare.scr"), dir.File("out")), ShowImportError);
  EXPECT_THROW(ShowProject::Open(dir.File("missing.json")), ManifestError);
}

}  // namespace
}  // namespace saver
