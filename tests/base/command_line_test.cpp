// The command-line reader all our programs share.
#include "base/command_line.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

// Three options that differ in what they take: -o needs a value as the next argument, --quiet
// takes none, and --wait also accepts "--wait=5". The last argument allows one positional
// argument.
CommandLine Options(CommandLine::Unknown unknown) {
  return CommandLine({{{"-o", "--output"}, true}, {{"--quiet"}}, {{"--wait", "-wait"}, true, true}},
                     unknown, 1);
}

TEST(CommandLine, ReadsLeftToRightAndStopsAtTheFirstFault) {
  // Each case lists the arguments, then what must have been read up to the first fault. With
  // "--quiet a b --nope", --quiet and "a" are kept, "b" is one positional too many and becomes the
  // fault, and --nope is not reached.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> output, wait, positional;
    bool quiet;
    std::string fault;
  } cases[] = {
      {{"in", "-o", "a", "--output", "b"}, {"a", "b"}, {}, {"in"}, false, ""},
      // A value is the next argument, whatever it looks like.
      {{"-o", "--quiet"}, {"--quiet"}, {}, {}, false, ""},
      {{"--wait=5", "-wait", "6"}, {}, {"5", "6"}, {}, false, ""},
      // Only the spellings with two dashes take "=value", and only where allowed.
      {{"-wait=5"}, {}, {}, {}, false, "unexpected argument -wait=5"},
      {{"--output=x"}, {}, {}, {}, false, "unexpected argument --output=x"},
      {{"--quiet", "a", "b", "--nope"}, {}, {}, {"a"}, true, "unexpected argument b"},
      {{"--nope", "--quiet"}, {}, {}, {}, false, "unexpected argument --nope"},
      {{""}, {}, {}, {}, false, "unexpected argument "},
      {{"-"}, {}, {}, {}, false, "unexpected argument -"},
      {{"--quiet", "-o"}, {}, {}, {}, true, "-o needs a value"},
  };
  for (const auto& c : cases) {
    CommandLine line = Options(CommandLine::Unknown::Fault);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(line.Parse(c.args), c.fault.empty()) << what;
    EXPECT_EQ(line.Fault(), c.fault) << what;
    // Asks by one spelling for values given under either: "-o a --output b" yields a and b in that
    // order.
    EXPECT_EQ(line.Values("--output"), c.output) << what;
    EXPECT_EQ(line.Values("-wait"), c.wait) << what;
    EXPECT_EQ(line.Positional(), c.positional) << what;
    EXPECT_EQ(line.IsSet("--quiet"), c.quiet) << what;
  }
}

// When unknown arguments are skipped, "file" is not kept as positional either. Skipping -window-id
// does not take its "7" along as a value; that is skipped as an argument of its own.
TEST(CommandLine, SkipsWhatItDoesNotKnowAndAMissingValueStillCounts) {
  CommandLine line = Options(CommandLine::Unknown::Skip);
  EXPECT_TRUE(line.Parse({"/s", "file", "-window-id", "7", "--output", "x", "more"}));
  EXPECT_EQ(line.Values("-o"), std::vector<std::string>{"x"});
  EXPECT_TRUE(line.Positional().empty());
  EXPECT_FALSE(line.IsSet("--quiet"));

  CommandLine missing = Options(CommandLine::Unknown::Skip);
  // A missing value is a fault even when unknown arguments are skipped. The option still counts as
  // set, so a caller can tell "given without a value" from "not given".
  EXPECT_FALSE(missing.Parse({"/p", "--wait"}));
  EXPECT_TRUE(missing.IsSet("--wait"));
  EXPECT_TRUE(missing.Values("--wait").empty());
}

}  // namespace
}  // namespace saver
