// Making a screensaver from a show: what it writes, what a Cancel leaves,
// and the files that stop a build before anything is written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "package/package_writer.h"
#include "project/item_check.h"
#include "project/item_check_cache.h"
#include "project/manifest.h"
#include "project/show_build.h"
#include "support/test_files.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A show of `count` JPEGs named a0.jpg, a1.jpg, ... in `dir`, and a player
// of `playerBytes` bytes.
struct Fixture {
  TempDir dir;
  ShowContent show = NewShow("Built");
  std::string player = dir.File("player");
  Bytes playerBytes;

  explicit Fixture(size_t count, size_t playerSize = 1000) {
    playerBytes = test::FakePlayerBytes(playerSize);
    WriteFileBytes(player, playerBytes);
    for (size_t i = 0; i < count; ++i) {
      const std::string file = dir.File("a" + std::to_string(i) + ".jpg");
      WriteFileBytes(file, test::ImageBytes(test::NoiseImage(8, 8, uint32_t(i)), "JPEG"));
      ShowItem item;
      item.file = file;
      item.record.extension = ".JPG";
      item.record.captionText = "caption " + std::to_string(i);
      show.items.push_back(item);
    }
  }
};

TEST(ShowBuild, WritesThePlayerWithThePackageOfTheShowAndReportsUpToAHundred) {
  Fixture f(3);
  const std::string out = f.dir.File("Show.scr");
  std::vector<int> seen;
  const uint64_t size = BuildScreensaver(f.show, f.player, out, [&](int p) {
    seen.push_back(p);
    return true;
  });
  EXPECT_EQ(size, fs::file_size(out));
  const Bytes written = ReadFileBytes(out);
  ASSERT_GT(written.size(), f.playerBytes.size());
  EXPECT_TRUE(std::equal(f.playerBytes.begin(), f.playerBytes.end(), written.begin()));
  EXPECT_NE(fs::status(out).permissions() & fs::perms::owner_exec, fs::perms::none);

  Package p;
  ASSERT_TRUE(ReadPackageFile(out, p, true).ok());
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(p.items[2].captionText, "caption 2");
  EXPECT_EQ(p.strings.title(), "Built");

  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_FALSE(fs::exists(out + ".part"));
}

// Items stored raw are copied from their files while the output is written,
// into the same bytes the whole package built in memory gives; a file that
// changes meanwhile stops the build.
TEST(ShowBuild, RawItemsAreCopiedFromTheirFilesAsTheWholePackageWouldHoldThem) {
  Fixture f(3);
  f.show.items[0].packed = f.show.items[2].packed = false;
  const std::string out = f.dir.File("Show.scr"), reference = f.dir.File("Reference.scr");
  BuildScreensaver(f.show, f.player, out, {});
  WritePackagedPlayer(f.player, BuildPackage(ReadShowFiles(f.show)), reference);
  EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(reference));
  Package p;
  ASSERT_TRUE(ReadPackageFile(out, p, true).ok());
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(p.items[0].entry.packedSize, 0);
  EXPECT_GT(p.items[1].entry.packedSize, 0);

  fs::remove(out);
  bool grown = false;
  EXPECT_THROW(BuildScreensaver(f.show, f.player, out,
                                [&](int percent) {
                                  // Measured, not yet copied.
                                  if (percent >= 40 && !grown) {
                                    std::ofstream(f.show.items[2].file, std::ios::app) << "more";
                                    grown = true;
                                  }
                                  return true;
                                }),
               PackageWriteError);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
}

// Cancelled at any point before the rename, the build leaves no file at the
// output and no partial file, and an earlier file there stays as it was.
TEST(ShowBuild, ACancelAtAnyPointLeavesNoFileAndKeepsAnEarlierOne) {
  // The player is several write steps long, so the writing is cancelled
  // midway too.
  Fixture f(4, 3u << 20);
  struct Case {
    const char* when;
    int cancelAt;  // the first report at or above this cancels
  };
  for (const Case c : {Case{"at the start", 0}, Case{"while reading", 20},
                       Case{"while writing", 60}, Case{"before the rename", 99}}) {
    SCOPED_TRACE(c.when);
    for (const bool earlier : {false, true}) {
      const std::string out = f.dir.File("Show.scr");
      fs::remove(out);
      if (earlier) WriteFileBytes(out, Bytes{1, 2, 3});
      bool sawMidway = false;
      EXPECT_THROW(BuildScreensaver(f.show, f.player, out,
                                    [&](int p) {
                                      if (p > 40 && p < 95) sawMidway = true;
                                      return p < c.cancelAt;
                                    }),
                   BuildCancelled);
      if (c.cancelAt == 99) {
        EXPECT_TRUE(sawMidway) << "the write was not reported in steps";
      }
      EXPECT_EQ(fs::exists(out), earlier);
      if (earlier) {
        EXPECT_EQ(ReadFileBytes(out), (Bytes{1, 2, 3}));
      }
      EXPECT_FALSE(fs::exists(out + ".part"));
    }
  }
}

TEST(ShowBuild, ProblemsNameEveryFileThatCannotGoInWithItsReason) {
  Fixture f(2);
  WriteFileBytes(f.show.items[1].file, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0});
  f.show.items.push_back({f.dir.File("gone.jpg"), true, {}});
  f.show.logo = f.dir.File("no-logo.png");
  ShowMelody tune;
  tune.file = f.dir.path();  // a folder
  f.show.melodies.push_back(tune);

  const std::vector<FileProblem> problems = ShowFileProblems(f.show);
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].file, f.show.items[1].file);
  EXPECT_FALSE(problems[0].reason.empty());
  EXPECT_EQ(problems[1].file, f.dir.File("gone.jpg"));
  EXPECT_EQ(problems[1].reason, "does not exist");
  EXPECT_EQ(problems[2].file, f.dir.File("no-logo.png"));
  EXPECT_EQ(problems[2].reason, "does not exist");
  EXPECT_EQ(problems[3].reason, "is a folder");

  Fixture good(2);
  EXPECT_TRUE(ShowFileProblems(good.show).empty());
}

// With the builder's check results, a file checked since it last changed is
// only opened; one that changed, or was never checked, is checked again.
TEST(ShowBuild, ProblemsTakeAFilesCheckUntilTheFileChanges) {
  Fixture f(1);
  const std::string photo = f.show.items[0].file;
  const Bytes good = ReadFileBytes(photo);
  Bytes damaged = {0xFF, 0xD8, 0xFF, 0xE0};
  damaged.resize(good.size(), 0);
  ItemCheckCache checks;
  auto reasons = [&] {
    std::vector<std::string> out;
    for (const FileProblem& p : ShowFileProblems(f.show, &checks)) out.push_back(p.reason);
    return out;
  };
  using Reasons = std::vector<std::string>;

  EXPECT_EQ(reasons(), Reasons{});
  ASSERT_TRUE(checks.Current(photo));
  // A result told by someone else (the thumbnail's decode) stands while the
  // file is unchanged: the build does not decode it again.
  checks.Remember(photo, *StampOf(photo), "told so");
  EXPECT_EQ(reasons(), Reasons{"told so"});
  // Damaged in place, of the same size, a second later: checked again, and
  // refused every time after.
  const auto when = fs::last_write_time(photo);
  WriteFileBytes(photo, damaged);
  fs::last_write_time(photo, when + std::chrono::seconds(1));
  EXPECT_FALSE(checks.Current(photo));
  EXPECT_EQ(reasons(), Reasons{kDamagedPicture});
  EXPECT_EQ(reasons(), Reasons{kDamagedPicture});
  // Repaired: found good again.
  WriteFileBytes(photo, good);
  EXPECT_EQ(reasons(), Reasons{});
  // Gone: whatever was known, it must still be there to be read.
  fs::remove(photo);
  EXPECT_EQ(reasons(), Reasons{"does not exist"});
}

}  // namespace
}  // namespace saver
