// A project whose files went missing: the builder opens it with them named,
// while the package tool's reading still refuses it.
#include <gtest/gtest.h>

#include <filesystem>

#include "project/manifest.h"
#include "project/show_build.h"
#include "project/show_project.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Saves a project while all its files exist, deletes three of them, and reads the project back in
// two ways. ShowProject::Open must keep every entry, and UnreadableShowFiles then names the lost
// files, while LoadManifest must throw.
TEST(MissingFiles, AProjectOpensWithThemNamedAndTheManifestReadingRefusesIt) {
  test::TempDir dir;
  for (const char* f : {"here.png", "gone.png", "gone.mid", "logo.gif"})
    WriteFileBytes(dir.File(f), test::RandomBytes(40, 1));
  ShowContent show = NewShow("Missing");
  show.items = {{dir.File("here.png"), true, {}}, {dir.File("gone.png"), true, {}}};
  show.melodies = {{dir.File("gone.mid"), true, {}}};
  show.logo = dir.File("logo.gif");
  SaveProject(show, dir.File("show.json"));
  // Deleted only after saving, so the project file is written from a complete show.
  for (const char* f : {"gone.png", "gone.mid", "logo.gif"}) std::filesystem::remove(dir.File(f));

  const ShowProject project = ShowProject::Open(dir.File("show.json"));
  EXPECT_EQ(project.show().items, show.items);
  EXPECT_EQ(project.show().melodies, show.melodies);
  EXPECT_EQ(project.show().logo, show.logo);
  const std::vector<FileProblem> problems = UnreadableShowFiles(project.show());
  ASSERT_EQ(problems.size(), 3u);
  // The order is part of the check: items first, then the logo, then the melodies.
  const std::string expected[] = {dir.File("gone.png"), dir.File("logo.gif"), dir.File("gone.mid")};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(problems[i].file, expected[i]);
    EXPECT_EQ(problems[i].reason, "does not exist");
  }
  try {
    LoadManifest(dir.File("show.json"), "unused");
    // Reached only if LoadManifest returns, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "a manifest with missing files was read";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("logo"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace saver
