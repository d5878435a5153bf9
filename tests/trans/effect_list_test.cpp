/*
 * Checks how a choice of effects is stored and used. Such a choice is a row of checks, one per
 * list item, and is kept as a string with one char per checked item whose code is the item's index
 * plus one. The tests cover the conversion in both directions, strings and rows that do not fit
 * the list, the order of the names, and the random draw of one effect from a stored string.
 */
#include "trans/effect_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace saver {
namespace {

// Indexes count from zero and must be below size, since the vector does not check them.
std::vector<bool> Checks(std::initializer_list<int> indexes, size_t size = kEffectCount) {
  std::vector<bool> checks(size, false);
  for (int i : indexes) checks[size_t(i)] = true;
  return checks;
}

TEST(EffectNames, OnlyTheTwoQuarterClocksShareANameAndTheListKeepsItsOrder) {
  // A set keeps equal names once, so a size of one less than the count leaves room for exactly one
  // repeated pair, which the next two checks locate.
  const std::set<std::string_view> distinct(kEffectNames.begin(), kEffectNames.end());
  EXPECT_EQ(distinct.size(), size_t(kEffectCount - 1));
  EXPECT_EQ(kEffectNames[88], "Quarter Clock To Up Left");
  EXPECT_EQ(kEffectNames[89], "Quarter Clock To Up Left");
  // Effect k is item k - 1.
  EXPECT_EQ(kEffectNames[0], "Slide From Up Left");
  EXPECT_EQ(kEffectNames[22], "Unfold From Left");
  EXPECT_EQ(kEffectNames[114], "Crossfade");
  EXPECT_EQ(kEffectNames[119], "Fade Unfold From Bottom");
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SelectionCase {
  const char* name;
  std::vector<bool> checks;
  std::string text;
};

class EffectSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(EffectSelection, ConvertsBothWays) {
  EXPECT_EQ(SelectionToString(GetParam().checks), GetParam().text);
  EXPECT_EQ(SelectionFromString(GetParam().text), GetParam().checks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectSelection,
    ::testing::Values(SelectionCase{"Nothing", Checks({}), ""},
                      SelectionCase{"OnlyCrossfade", Checks({114}), std::string(1, char(115))},
                      SelectionCase{"FirstAndLastInListOrder", Checks({0, 119}),
                                    std::string{char(1), char(120)}},
                      SelectionCase{"SeveralInListOrder", Checks({2, 64, 99}),
                                    std::string{char(3), char(65), char(100)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectSelectionDamaged, CodesWithoutAnItemCheckNothingAndRepeatsCheckOnce) {
  // 0 is below the first code and 121 is past the last. 255 is negative where char is signed, so
  // it must not become an index either. The repeated 5 checks item 4 once.
  const std::string stored{char(0), char(121), char(255), char(5), char(5)};
  EXPECT_EQ(SelectionFromString(stored), Checks({4}));
}

TEST(EffectSelectionDamaged, ChecksPastTheListAreIgnored) {
  std::string all;
  for (int e = 1; e <= kEffectCount; ++e) all.push_back(char(e));
  // Five checks more than there are effects, yet the string ends at code 120.
  EXPECT_EQ(SelectionToString(std::vector<bool>(kEffectCount + 5, true)), all);
}

TEST(RandomEffect, EmptySelectionGivesNoTransitionWithoutDrawing) {
  // With no positions to choose from, no drawn number could be valid, so the draw must not be
  // called at all.
  bool drawn = false;
  EXPECT_EQ(RandomEffect("",
                         [&](int32_t) {
                           drawn = true;
                           return 0;
                         }),
            0);
  EXPECT_FALSE(drawn);
}

TEST(RandomEffect, GivesTheCodeAtTheDrawnPosition) {
  // Repeats count twice; a damaged code above 120 passes through to the
  // runner, which draws a random effect for it.
  const std::string selection{char(115), char(7), char(7), char(200)};
  const struct { int32_t position, effect; } cases[] = {{0, 115}, {1, 7}, {2, 7}, {3, 200}};
  for (const auto& c : cases) {
    int32_t asked = -1;
    EXPECT_EQ(RandomEffect(selection,
                           [&](int32_t n) {
                             asked = n;
                             return c.position;
                           }),
              c.effect)
        << "position " << c.position;
    // The draw is asked for a position among all four chars, with the repeat counted.
    EXPECT_EQ(asked, 4);
  }
}

}  // namespace
}  // namespace saver
