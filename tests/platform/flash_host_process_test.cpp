// The start of the Flash host process, with stand-in hosts (shell scripts)
// that answer late, never, or die after answering.
#include "platform/flash_host_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <fstream>

#include "platform/platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

// A stand-in host: notes each start in `starts`, then runs `body`.
std::string Script(const test::TempDir& dir, const std::string& body) {
  const std::string path = dir.File("host.sh");
  std::ofstream(path) << "#!/bin/sh\necho start >> '" << dir.File("starts") << "'\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

int Starts(const test::TempDir& dir) {
  std::ifstream f(dir.File("starts"));
  int n = 0;
  for (std::string line; std::getline(f, line);) ++n;
  return n;
}

TEST(FlashHostStart, AHostThatNeverAnswersIsGivenUpAtItsBoundAndNotAskedAgain) {
  test::GuiApp();
  test::TempDir dir;
  const auto factory = MakeProcessFlashHostFactory(
      QString::fromStdString(Script(dir, "exec sleep 30\n")), 1500);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(factory->Create(nullptr), nullptr);
  EXPECT_GE(t.elapsed(), 1400);
  EXPECT_LT(t.elapsed(), 4000) << "given up at its bound, not at the old minute";
  // The start path makes the window twice: the second asks no new start.
  EXPECT_EQ(factory->Create(nullptr), nullptr);
  EXPECT_EQ(Starts(dir), 1);
}

TEST(FlashHostStart, AHostThatDiedIsStartedAgainWhileTheShowGoesOn) {
  test::GuiApp();
  test::TempDir dir;
  // Answers at once the first time and a second late after that; dies at
  // the first command it reads.
  const std::string host = Script(dir, "[ $(wc -l < '" + dir.File("starts") +
                                           "') -gt 1 ] && sleep 1\n"
                                           "echo 'ready 0'\nread line\nexit 1\n");
  const auto factory = MakeProcessFlashHostFactory(QString::fromStdString(host), 5000);
  auto player = factory->Create(nullptr);
  ASSERT_NE(player, nullptr);
  player->SetMovie("/nonexistent.swf");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Starts(dir) == 2; }, 5000)) << "started again at once";
  EXPECT_FALSE(player->IsPlaying()) << "the movie of the dead host has ended";
  // Meanwhile a new player is not waited for: the item fails, the show goes on.
  EXPECT_EQ(factory->Create(nullptr), nullptr);
  std::unique_ptr<FlashHost> next;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (next = factory->Create(nullptr)) != nullptr; }, 5000))
      << "the next movie has the host started again";
  EXPECT_EQ(Starts(dir), 2);
}

TEST(FlashHostStart, AHostThatKeepsDyingBeforeAnyFrameIsStartedAgainOnlyAFewTimes) {
  test::GuiApp();
  test::TempDir dir;
  const auto factory = MakeProcessFlashHostFactory(
      QString::fromStdString(Script(dir, "echo 'ready 0'\nexit 1\n")), 5000);
  EXPECT_NE(factory->Create(nullptr), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Starts(dir) == 4; }, 10000));
  QTest::qWait(1000);
  EXPECT_EQ(Starts(dir), 4) << "the first start and three more";
  EXPECT_EQ(factory->Create(nullptr), nullptr);
}

// The host is looked for at run time: where it is missing (its package not
// installed) or cannot run, the show gets no Flash players, and a show with a
// Flash section ends with its message (tests/app/flash_window_test.cpp).
TEST(FlashHostLookup, OnlyAnInstalledHostGivesTheShowFlashPlayers) {
  test::GuiApp();
  test::TempDir dir;
  const std::string plainFile = dir.File("not-a-program");
  std::ofstream(plainFile) << "#!/bin/sh\n";
  const std::pair<std::string, bool> cases[] = {
      {dir.File("missing/saver-flash"), false},
      {plainFile, false},
      {Script(dir, "exec sleep 30\n"), true},
  };
  for (const auto& [program, found] : cases) {
    qputenv("SAVER_FLASH_HOST", program.c_str());
    EXPECT_EQ(MakeSystemPlatform().flash != nullptr, found) << program;
  }
  qunsetenv("SAVER_FLASH_HOST");
  EXPECT_EQ(Starts(dir), 0) << "looking starts nothing";
}

}  // namespace
}  // namespace saver
