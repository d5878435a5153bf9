/*
 * Packs manifests, reads the packages back, dumps them to JSON and parses that again, and checks
 * that broken input fails with a message naming the cause. Some tests run the built tool through
 * the shell, others call the manifest and package functions directly. The round trip depends on
 * its order: the dump is made from the packed file and the second parse from the dump, with the
 * package read in between as the reference for both. Each fixture test starts with a full manifest
 * and its files in a fresh temporary folder.
 */
#include "project/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>

#include "support/full_manifest.h"
#include "support/test_files.h"

namespace saver {
namespace {

using test::TempDir;

// Reads standard output to its end before pclose waits for the command. Error output is caught
// only if the command redirects it. The status is the raw wait status, so an exit code has to be
// taken out with the wait macros.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class SaverPack : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFullManifest(dir.path()); }
  TempDir dir;
};

TEST_F(SaverPack, FullManifestRoundTripsThroughTheToolAndItsDump) {
  const std::string out = dir.File("Full Show.scr");
  int status = 0;
  RunCommand(std::string(SAVER_PACK_BINARY) + " '" + dir.File("show.json") + "' -o '" + out +
                 "' --player " + SAVER_BINARY,
             &status);
  ASSERT_EQ(status, 0);

  // The output is the player, then the package, and it is executable.
  const Bytes player = ReadFileBytes(SAVER_BINARY), all = ReadFileBytes(out);
  // This must stop the test when it fails: the comparison below walks the whole player and would
  // run past the end of a shorter output.
  ASSERT_GT(all.size(), player.size());
  EXPECT_TRUE(std::equal(player.begin(), player.end(), all.begin()));
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  Package p;
  ASSERT_TRUE(ReadPackageFile(out, p, true));
  // The package begins at the byte right after the player, with no padding between them.
  EXPECT_EQ(p.packageStart(), int64_t(player.size()));
  const PackageHeader& h = p.header;
  EXPECT_EQ(h.secondsPerItem, 17);
  EXPECT_EQ(h.backgroundColor, 0x00332211u) << "#RRGGBB is stored as 0x00BBGGRR";
  EXPECT_EQ(h.backgroundColor2, 0x00445566u);
  // In the same byte order 255 is pure red, 0x000000FF.
  EXPECT_EQ(h.logoTransparentColor, 255u);
  EXPECT_TRUE(h.hideBehaviorTab && h.wallpaperKeyEnabled && h.videoSoundOff);
  EXPECT_FALSE(h.exitOnMouseMove || h.allowCustomPlaylist || h.loopMusic);
  EXPECT_EQ(h.backgroundExt, ".BMP");
  // A negative margin has to survive, so the field is signed.
  EXPECT_EQ(h.logoMarginX, -3);
  EXPECT_EQ(p.strings.title(), "Full Show");
  EXPECT_EQ(p.strings.exitBannerUrl(), "mailto:someone@example.org");
  // One byte per effect, here 115, 1 and 120. They are not in ascending order, so the list must
  // not be sorted on the way.
  EXPECT_EQ(p.strings.defaultEffects(), std::string("\x73\x01\x78"));
  // The strings are counted from zero, so the fifteenth is at index 14.
  EXPECT_EQ(p.strings.all[14], "r15");
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[0].extension, ".JPG");
  EXPECT_TRUE(p.items[0].entry.packed());
  EXPECT_EQ(p.items[0].sizeMode, -1) << "record defaults";
  const ItemRecord& b = p.items[1];
  EXPECT_FALSE(b.entry.packed());
  EXPECT_EQ(b.captionColor, 0x000000FFu);
  // The top byte is set, so this colour must not be cut down to its lower 24 bits.
  EXPECT_EQ(b.captionBackColor, 0x80000005u);
  EXPECT_EQ(b.captionText, "Two\r\nlines");
  EXPECT_EQ(b.effects, std::string("\x03\x04"));
  EXPECT_EQ(b.imageFlags, 5);
  EXPECT_EQ(b.effectSpeed, 7);
  EXPECT_EQ(p.masks.at(0).maskFormat, 1) << "PNG by extension";
  EXPECT_EQ(p.sounds.at(0).extension, ".WAV");
  EXPECT_EQ(p.melodies.at(1).extension, ".MP3");
  EXPECT_EQ(p.melodies.at(0).extension, ".MID");

  // The dump reads as a manifest again and gives the same package.
  const std::string dump = RunCommand(std::string(SAVER_PACK_BINARY) + " --dump '" + out + "'",
                                      &status);
  ASSERT_EQ(status, 0);
  const QJsonObject d = QJsonDocument::fromJson(QByteArray::fromStdString(dump)).object();
  EXPECT_EQ(d["header"].toObject()["itemCount"].toInt(), 2);
  EXPECT_EQ(d["header"].toObject()["backgroundColor"].toString(), "0x00332211");
  EXPECT_EQ(d["items"].toArray()[1].toObject()["captionText"].toString(), "Two\r\nlines");
  EXPECT_EQ(d["sections"].toObject()["itemRecords"].toObject()["filePosition"].toInteger(),
            p.SectionStart(Section::ItemRecords));

  // The parse needs a picture file for each item, so the two from the fixture's folder are named
  // again. The other media are dropped, which leaves the header's settings, the strings and the
  // item records to compare.
  QJsonObject again = d;
  QJsonArray items = d["items"].toArray();
  for (int i = 0; i < items.size(); ++i) {
    QJsonObject o = items[i].toObject();
    o["file"] = i == 0 ? "a.jpg" : "b.png";
    // toObject gives a copy, so the changed object has to be stored back in the array, and the
    // array in the document below.
    items[i] = o;
  }
  again["items"] = items;
  again.remove("masks");
  again.remove("sounds");
  again.remove("melodies");
  // The last argument is the title for a manifest that has none. The dump carries one, so "unused"
  // must not turn up when the strings are compared.
  const PackageContent reread = ParseManifest(QJsonDocument(again).toJson().toStdString(),
                                              dir.path(), "unused");
  // Every field a manifest sets comes back; counts and sizes are the writer's.
  auto settingsPart = [](PackageHeader h) {
    // The header comes in by value, so clearing these fields leaves both packages as they were.
    // The counts would differ in any case, since masks, sounds and melodies were removed above.
    h.packageSize = h.itemCount = h.melodyCount = h.maskCount = h.soundCount = 0;
    h.fileSizeSlot = 0;
    for (int32_t* size : {&h.itemRecordsSize, &h.backgroundPackedSize, &h.backgroundSize,
                          &h.maskRecordsSize, &h.previewImageSize, &h.melodySectionSize,
                          &h.configBannerSize, &h.flashControlSize, &h.exitBannerPackedSize,
                          &h.exitBannerSize, &h.logoSize, &h.logoPackedSize, &h.soundRecordsSize})
      *size = 0;
    return h;
  };
  EXPECT_EQ(settingsPart(reread.header), settingsPart(p.header));
  EXPECT_EQ(reread.strings, p.strings);
  ASSERT_EQ(reread.items.size(), 2u);
  ItemRecord r = reread.items[1].record;
  // The entry is taken from the packed file, so the comparison covers the rest of the record.
  r.entry = p.items[1].entry;
  EXPECT_EQ(r, p.items[1]);
}

TEST_F(SaverPack, ABareListOfPicturesMakesAWorkingShowAndErrorsAreClear) {
  WriteText(dir.File("min.json"), R"({"items": ["a.jpg", "b.png"]})");
  // The manifest has no title, so the name passed here becomes the title.
  const Bytes package = BuildPackage(LoadManifest(dir.File("min.json"), "Minimal"));
  // A package without a player in front of it must be readable too.
  WriteFileBytes(dir.File("min.pkg"), package);
  Package p;
  ASSERT_TRUE(ReadPackageFile(dir.File("min.pkg"), p, true));
  EXPECT_EQ(p.strings.title(), "Minimal");
  EXPECT_EQ(p.header.secondsPerItem, 5);
  EXPECT_TRUE(p.header.exitOnMouseMove && p.header.exitOnEscape);
  // One byte for each of the 120 effects: with no choice made, the default list is full length.
  EXPECT_EQ(p.strings.defaultEffects().size(), 120u);
  EXPECT_EQ(p.items.size(), 2u);

  const struct {
    const char* json;
    const char* message;
  } bad[] = {
      {"{", "manifest"},
      {R"({"items": ["missing.jpg"]})", "cannot read"},
      {R"({"header": {"secondsPerItem": "x"}})", "header.secondsPerItem"},
      {R"({"header": {"backgroundColor": "red"}})", "colour"},
      {R"({"header": {"logoExt": ".TOOLONG"}})", "header.logoExt"},
      {R"({"strings": {"defaultEffects": "some"}})", "defaultEffects"},
      // Found by fuzzing: numbers far outside int64_t, and files that never end.
      {R"({"header": {"secondsPerItem": 2.6e86}})", "header.secondsPerItem"},
      {R"({"header": {"effectSpeed": -1e19}})", "header.effectSpeed"},
      {R"({"header": {"backgroundColor": 1e300}})", "colour"},
      {R"({"items": [{"file": "b.png", "maskIndex": 9.3e18}]})", "items[0].maskIndex"},
      {R"({"items": ["/dev/zero"]})", "cannot read"},
      {R"({"items": ["."]})", "cannot read"},
      // A fixed record field ends at its first NUL: such text would not come back.
      {R"({"items": [{"file": "b.png", "extension": "\u0000\u0000E"}]})", "items[0].extension"},
      {R"({"header": {"logoExt": ".P\u0000G"}})", "header.logoExt"},
  };
  for (const auto& k : bad) {
    // Only ManifestError counts as a proper refusal. Any other exception escapes the handler and
    // fails the test.
    try {
      ParseManifest(k.json, dir.path(), "t");
      ADD_FAILURE() << "accepted " << k.json;
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
  }
  int status = 0;
  RunCommand(std::string(SAVER_PACK_BINARY) + " --dump " + SAVER_BINARY + " 2>/dev/null", &status);
  EXPECT_NE(status, 0) << "the bare player holds no package";
}

// --dump of a file it cannot read says why on stderr and exits non-zero;
// the same file unspoilt dumps.
TEST(SaverPackDump, ADamagedFileGivesTheReasonAndFails) {
  TempDir dir;
  PackageContent c;
  // One item, so that a count of 2 written into the trailer claims a record that is not there.
  c.items.push_back({{}, {test::RandomBytes(50, 1), true}});
  const Bytes good = test::WritePackagedFile(dir.File("good.scr"), c);
  Bytes damaged = good;
  test::PutI32At(damaged, damaged.size() - kTrailerSize + 8, 2);  // item count past its section
  WriteFileBytes(dir.File("damaged.scr"), damaged);
  Bytes unmarked = good;
  // Flipping a single bit in the last byte is enough to spoil the mark, which the reader looks for
  // at the end of the file.
  unmarked.back() ^= 0x20;
  WriteFileBytes(dir.File("unmarked.scr"), unmarked);

  const struct {
    const char* file;
    int exitCode;
    const char* reason;  // on stderr; empty: nothing there
  } cases[] = {
      {"good.scr", 0, ""},
      {"damaged.scr", 1, "item records: 2 records of"},
      {"unmarked.scr", 1, "header: no package mark"},
      {"missing.scr", 1, "cannot open"},
  };
  for (const auto& k : cases) {
    int status = 0;
    // The order of the redirections matters: error output is sent to the pipe first, then standard
    // output is thrown away. The other way round both would be lost and err would stay empty.
    const std::string err = RunCommand(
        std::string(SAVER_PACK_BINARY) + " --dump '" + dir.File(k.file) + "' 2>&1 >/dev/null",
        &status);
    // WEXITSTATUS has a meaning only after a normal exit, so that is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << k.file;
    EXPECT_EQ(WEXITSTATUS(status), k.exitCode) << k.file << ": " << err;
    // An empty reason needs its own branch, because a search for "" succeeds in any text and would
    // let stray messages through.
    if (*k.reason)
      EXPECT_NE(err.find(k.reason), std::string::npos) << k.file << ": " << err;
    else
      EXPECT_EQ(err, "") << k.file;
  }
}

}  // namespace
}  // namespace saver
