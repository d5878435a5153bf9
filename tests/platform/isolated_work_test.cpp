/*
 * Passes small jobs to RunIsolated and checks that a result comes back only from one that ends
 * normally, returns true and keeps to the time and output limits. One table runs the jobs in turn
 * with the same input, and repeats the good job last to show that a crash, an endless loop or a
 * flood does not spoil later runs.
 */
#include "platform/isolated_work.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace saver {
namespace {

bool Reverse(const unsigned char* data, std::size_t size, std::string& out) {
  out.assign(reinterpret_cast<const char*>(data), size);
  out = std::string(out.rbegin(), out.rend());
  return true;
}
bool Refuse(const unsigned char*, std::size_t, std::string&) { return false; }
bool Crash(const unsigned char*, std::size_t, std::string&) {
  std::raise(SIGSEGV);
  return true;
}
bool Spin(const unsigned char* data, std::size_t, std::string&) {
  // Reads that the compiler must keep: the loop never ends.
  for (const volatile unsigned char* p = data;;) (void)*p;
}
bool Flood(const unsigned char*, std::size_t, std::string& out) {
  // 1 << 20 is 1048576 bytes against a maxOutput of 1000, so the job fails although it returns
  // true.
  out.assign(1 << 20, 'x');
  return true;
}

TEST(IsolatedWork, OnlyAJobThatEndsWellWithinItsLimitsGivesItsResult) {
  const unsigned char input[] = {'a', 'b', 'c'};
  IsolationLimits limits;
  limits.seconds = 1;
  limits.maxOutput = 1000;
  const struct {
    const char* name;
    IsolatedJob job;
    bool ok;
  } cases[] = {{"result", Reverse, true},         {"refused", Refuse, false},
               {"crash", Crash, false},           {"endless", Spin, false},
               {"too much output", Flood, false}, {"after all that, still", Reverse, true}};
  for (const auto& k : cases) {
    // A marker that a failed run must leave as it was, so partial output is noticed too.
    std::string out = "unchanged";
    EXPECT_EQ(RunIsolated(k.job, input, sizeof input, limits, out), k.ok) << k.name;
    EXPECT_EQ(out, k.ok ? "cba" : "unchanged") << k.name;
  }
}

}  // namespace
}  // namespace saver
