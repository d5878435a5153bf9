/*
 * Checks the editing side of a project: each edit changes the show at once and becomes a step that
 * can be undone and redone. One small fixture show, whose items refer to masks and sounds by
 * index, is the starting point of the tests, so an edit that reorders or removes entries shows at
 * once whether the references followed. A table runs the kinds of edit through the same cycle of
 * edit, check, undo and redo. The other tests follow one project through a longer history, with
 * saves, a dropped redo branch, edits without effect and several edits grouped into one step.
 */
#include "project/show_project.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "project/manifest.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Gives the part of each path after the last slash, so "/show/a.png" becomes "a.png". Without a
// slash rfind returns npos, and adding 1 wraps to 0, which keeps the whole name.
std::vector<std::string> Names(const std::vector<ShowItem>& items) {
  std::vector<std::string> names;
  for (const ShowItem& i : items) names.push_back(i.file.substr(i.file.rfind('/') + 1));
  return names;
}

// Items a to e; b uses mask 1 and sound 0, c mask 0 and sound 1, d mask 1.
ShowContent FixtureShow() {
  ShowContent show = NewShow("Edits");
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    ShowItem item;
    item.file = std::string("/show/") + name + ".png";
    item.record.extension = ".PNG";
    show.items.push_back(item);
  }
  // The references are positions in the mask and sound lists. Items a and e get none and keep the
  // default of -1, which the checks below rely on.
  show.items[1].record.maskIndex = 1;
  show.items[1].record.soundIndex = 0;
  show.items[2].record.maskIndex = 0;
  show.items[2].record.soundIndex = 1;
  show.items[3].record.maskIndex = 1;
  for (const char* name : {"/show/m0.png", "/show/m1.png"}) show.masks.push_back({name, true, {}});
  for (const char* name : {"/show/s0.wav", "/show/s1.wav"})
    show.sounds.push_back({name, false, {{}, ".WAV"}});
  return show;
}

int32_t MaskOf(const ShowContent& s, size_t item) { return s.items[item].record.maskIndex; }
int32_t SoundOf(const ShowContent& s, size_t item) { return s.items[item].record.soundIndex; }

TEST(ShowProjectEdits, EachEditIsUndoneAndRedoneExactly) {
  const struct {
    const char* name;
    std::function<void(ShowProject&)> edit;
    // The check sees the show after the edit and before any undo.
    std::function<void(const ShowContent&)> check;  // the show after the edit
  } edits[] = {
      {"header",
       [](ShowProject& p) {
         PackageHeader h = p.show().header;
         h.secondsPerItem = 12;
         h.exitOnKeyboard = false;
         p.SetHeader(h);
       },
       [](const ShowContent& s) {
         EXPECT_EQ(s.header.secondsPerItem, 12);
         EXPECT_FALSE(s.header.exitOnKeyboard);
       }},
      {"string", [](ShowProject& p) { p.SetString(PackageStrings::ExitUrl, "https://x.test/"); },
       [](const ShowContent& s) { EXPECT_EQ(s.strings.exitUrl(), "https://x.test/"); }},
      {"section file", [](ShowProject& p) { p.SetFile(&ShowContent::logo, "/show/logo.gif"); },
       [](const ShowContent& s) { EXPECT_EQ(s.logo, "/show/logo.gif"); }},
      {"presentation", [](ShowProject& p) { p.SetPresentation(true); },
       [](const ShowContent& s) { EXPECT_TRUE(s.presentation); }},
      {"fields of several items",
       [](ShowProject& p) {
         p.Change<ItemRecord>(&ShowContent::items, {0, 3}, [](ShowItem& i) {
           i.record.durationSeconds = 9;
           i.record.captionText = "Hi";
           i.packed = false;
         });
       },
       [](const ShowContent& s) {
         for (size_t i : {0, 3}) {
           EXPECT_EQ(s.items[i].record.durationSeconds, 9);
           EXPECT_EQ(s.items[i].record.captionText, "Hi");
           EXPECT_FALSE(s.items[i].packed);
         }
         // Item b was not in the selection {0, 3} and must keep its own values.
         EXPECT_TRUE(s.items[1].packed);
         EXPECT_EQ(s.items[1].record.durationSeconds, 0);
       }},
      {"insert items",
       [](ShowProject& p) {
         // The new items take positions 1 and 2, and b moves from 1 to 3.
         p.Insert<ItemRecord>(&ShowContent::items, 1,
                              {{"/show/x.png", true, {}}, {"/show/y.png", true, {}}});
       },
       [](const ShowContent& s) {
         EXPECT_EQ(Names(s.items), (std::vector<std::string>{"a.png", "x.png", "y.png", "b.png",
                                                             "c.png", "d.png", "e.png"}));
       }},
      {"remove items out of order",
       [](ShowProject& p) {
         // Index 3 is given twice and the list is unsorted, yet a and d are each removed once.
         // Handling 3 twice would take out another item as well.
         p.Remove<ItemRecord>(&ShowContent::items, {3, 0, 3});
       },
       [](const ShowContent& s) {
         EXPECT_EQ(Names(s.items), (std::vector<std::string>{"b.png", "c.png", "e.png"}));
         EXPECT_EQ(MaskOf(s, 0), 1) << "records go with their files";
       }},
      {"move a selection down",
       [](ShowProject& p) {
         // The target counts positions before the move: 4 is the place in front of e. The
         // selection goes there in show order, not in the order given, so b, d, e with a and c put
         // before e gives b, d, a, c, e.
         p.Move<ItemRecord>(&ShowContent::items, {2, 0}, 4);
       },
       [](const ShowContent& s) {
         EXPECT_EQ(Names(s.items),
                   (std::vector<std::string>{"b.png", "d.png", "a.png", "c.png", "e.png"}));
       }},
      {"move one to the top",
       [](ShowProject& p) { p.Move<ItemRecord>(&ShowContent::items, {4}, 0); },
       [](const ShowContent& s) {
         EXPECT_EQ(Names(s.items),
                   (std::vector<std::string>{"e.png", "a.png", "b.png", "c.png", "d.png"}));
       }},
      {"move to the end", [](ShowProject& p) { p.Move<ItemRecord>(&ShowContent::items, {1}, 99); },
       [](const ShowContent& s) {
         // The target 99 lies past the end and is taken as the end.
         EXPECT_EQ(Names(s.items),
                   (std::vector<std::string>{"a.png", "c.png", "d.png", "e.png", "b.png"}));
       }},
      {"remove a mask: items lose it or follow the next one",
       [](ShowProject& p) { p.Remove<MaskRecord>(&ShowContent::masks, {0}); },
       [](const ShowContent& s) {
         ASSERT_EQ(s.masks.size(), 1u);
         // Item c used the removed mask 0 and now has none. Items b and d used mask 1, which has
         // become mask 0.
         EXPECT_EQ(MaskOf(s, 2), -1);
         EXPECT_EQ(MaskOf(s, 1), 0);
         EXPECT_EQ(MaskOf(s, 3), 0);
         EXPECT_EQ(MaskOf(s, 0), -1);
       }},
      {"insert a mask in front: the references shift",
       [](ShowProject& p) {
         p.Insert<MaskRecord>(&ShowContent::masks, 0, {{"/show/m.gif", true, {}}});
       },
       [](const ShowContent& s) {
         // Each reference at or after the insertion point goes up by one: 1 becomes 2 for b and d,
         // 0 becomes 1 for c.
         EXPECT_EQ(MaskOf(s, 1), 2);
         EXPECT_EQ(MaskOf(s, 2), 1);
         EXPECT_EQ(MaskOf(s, 3), 2);
       }},
      {"swap the sounds: the references follow",
       [](ShowProject& p) {
         // The indexes name every sound once. After the swap b's reference goes from 0 to 1 and
         // c's from 1 to 0, so each item keeps the sound it had, and -1 stays -1.
         p.Arrange<SoundRecord>(&ShowContent::sounds, {1, 0});
       },
       [](const ShowContent& s) {
         EXPECT_EQ(s.sounds[0].file, "/show/s1.wav");
         EXPECT_EQ(SoundOf(s, 1), 1);
         EXPECT_EQ(SoundOf(s, 2), 0);
         EXPECT_EQ(SoundOf(s, 0), -1);
       }},
      {"sort by name",
       [](ShowProject& p) {
         // Scrambles the items first so that the sort has work to do. This case therefore makes
         // two steps, and comparing with the whole fixture proves that the records came back with
         // their files.
         p.Arrange<ItemRecord>(&ShowContent::items, {4, 2, 0, 3, 1});
         p.SortItems(ItemSort::Name);
       },
       [](const ShowContent& s) { EXPECT_EQ(s, FixtureShow()); }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    ShowProject project(FixtureShow(), "/show/edits.json");
    // A copy, because the edit changes the show that the project holds.
    const ShowContent before = project.show();
    e.edit(project);
    const ShowContent after = project.show();
    e.check(after);
    // The scramble and the sort cancel out, so this one case ends with the show it began with.
    if (std::string(e.name) != "sort by name") {
      EXPECT_NE(after, before);
    }
    ASSERT_TRUE(project.CanUndo());
    // This holds for the sort case too, where the content equals the start: steps made since then
    // count as a modification.
    EXPECT_TRUE(project.modified());
    while (project.CanUndo()) project.Undo();
    // Reached by undoing until nothing is left, since a case may consist of more than one step.
    EXPECT_EQ(project.show(), before);
    EXPECT_FALSE(project.modified());
    while (project.CanRedo()) project.Redo();
    EXPECT_EQ(project.show(), after);
  }
}

TEST(ShowProjectEdits, HistoryBranchesAndKnowsWhenTheSavedStateIsBack) {
  test::TempDir dir;
  ShowProject project(FixtureShow(), dir.File("p.json"));
  EXPECT_FALSE(project.CanUndo());
  project.SetString(PackageStrings::Title, "One");
  project.Remove<ItemRecord>(&ShowContent::items, {0});
  EXPECT_EQ(project.UndoText(), "Remove items");
  project.Save();
  EXPECT_FALSE(project.modified());
  // Steps back behind the save, so the show now differs from the file although no new edit was
  // made.
  project.Undo();
  EXPECT_TRUE(project.modified());
  EXPECT_EQ(project.RedoText(), "Remove items");
  project.Redo();
  EXPECT_FALSE(project.modified()) << "back at the saved state";

  // A new edit after an undo drops what could have been redone, and the
  // saved state with it.
  project.Undo();
  // Takes the place of the undone removal in the history, which was the step leading to the saved
  // state.
  project.SetString(PackageStrings::Title, "Two");
  EXPECT_FALSE(project.CanRedo());
  EXPECT_TRUE(project.modified());
  project.Undo();
  EXPECT_EQ(project.show().strings.title(), "One");
  EXPECT_EQ(project.show().items.size(), 5u);
  EXPECT_TRUE(project.modified()) << "the saved state had the item removed";

  // Edits that change nothing are no steps.
  project.Redo();
  // The label of the step that set "Two", kept to show that the four edits below add nothing after
  // it.
  const std::string undo = project.UndoText();
  project.SetString(PackageStrings::Title, "Two");
  project.SetHeader(project.show().header);
  project.Move<ItemRecord>(&ShowContent::items, {0}, 0);
  project.Change<ItemRecord>(&ShowContent::items, {1}, [](ShowItem&) {});
  EXPECT_EQ(project.UndoText(), undo);
  // The label could look the same after a repeated title edit, so a single undo must also lead
  // straight back to "One".
  project.Undo();
  EXPECT_EQ(project.show().strings.title(), "One");

  // Five indexes for five items, but 0 comes twice and 4 is left out, so this is no rearrangement
  // of the list.
  EXPECT_THROW(project.Arrange<ItemRecord>(&ShowContent::items, {0, 0, 1, 2, 3}),
               std::invalid_argument);
  // With five items the last valid index is 4.
  EXPECT_THROW(project.Remove<ItemRecord>(&ShowContent::items, {5}), std::invalid_argument);
}

TEST(ShowProjectEdits, EditsTakenTogetherAreOneStep) {
  test::TempDir dir;
  ShowProject project(FixtureShow(), dir.File("p.json"));
  // Marks the starting state as saved, so that undoing the group can be seen to clear the modified
  // flag.
  project.Save();
  const ShowContent saved = project.show();
  // A sound added and given to two items: one step, undone in reverse.
  project.Together("Give items a sound", [&] {
    // Position 99 is past the end, so the sound is appended after the two that are there.
    project.Insert<SoundRecord>(&ShowContent::sounds, 99, {{"/x/ding.wav", true, {}}});
    // The insertion is already visible inside the group: three sounds now, so the new one has
    // index 2.
    const int index = int(project.show().sounds.size()) - 1;
    project.Change<ItemRecord>(&ShowContent::items, {0, 2},
                               [index](ShowItem& item) { item.record.soundIndex = index; });
  });
  const ShowContent edited = project.show();
  EXPECT_EQ(edited.sounds.size(), saved.sounds.size() + 1);
  // Item c had sound 1 before and now refers to the new sound 2.
  EXPECT_EQ(edited.items[2].record.soundIndex, int(edited.sounds.size()) - 1);
  EXPECT_EQ(project.UndoText(), "Give items a sound");
  project.Undo();
  EXPECT_EQ(project.show(), saved);
  EXPECT_FALSE(project.modified());
  // One undo took back both edits and emptied the history, so the group was a single step.
  EXPECT_FALSE(project.CanUndo());
  project.Redo();
  EXPECT_EQ(project.show(), edited);
  EXPECT_TRUE(project.modified());

  // Nothing changed is no step.
  project.Together("Nothing", [&] { project.SetHeader(project.show().header); });
  // The group's own label must not appear when no edit in it changed the show.
  EXPECT_EQ(project.UndoText(), "Give items a sound");
}

}  // namespace
}  // namespace saver
