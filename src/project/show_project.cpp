/*
 * Holds a show being edited together with a linear history of undoable steps. An edit checks its
 * input, works out what would change, and hands Do a pair of functions that make and reverse the
 * change; an edit that changes nothing makes no step. The first done_ entries of steps_ are
 * applied to show_ and the rest can be redone, while clean_ remembers the value of done_ at the
 * last save. Steps capture copies and member pointers, not references into show_, and rely on
 * being replayed strictly in order, since their indexes fit only the state they were made for.
 * Opening a screensaver goes through an import that cleans up after a failure.
 */
#include "project/show_project.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <type_traits>

#include "package/package_reader.h"
#include "project/item_check.h"
#include "project/item_order.h"
#include "project/manifest.h"
#include "project/show_import.h"

namespace saver {
namespace {

std::string FullPath(const std::string& file) {
  // Empty means "no file" and must stay so. Other paths are taken from the current folder: in
  // /home/show, "../pics/./a.jpg" becomes "/home/pics/a.jpg". The file need not exist.
  if (file.empty()) return file;
  return QDir::cleanPath(QFileInfo(QString::fromStdString(file)).absoluteFilePath()).toStdString();
}

// An item's reference into the list being edited, when that list is the
// masks or the sounds: their indexes move with the list.
template <typename Record>
constexpr int32_t ItemRecord::*ReferenceInto() {
  // Null for items and melodies, for which the two functions below then do nothing.
  if constexpr (std::is_same_v<Record, MaskRecord>)
    return &ItemRecord::maskIndex;
  else if constexpr (std::is_same_v<Record, SoundRecord>)
    return &ItemRecord::soundIndex;
  else
    return nullptr;
}

// Both values are kept because a removal turns the reference into -1, from which the old index
// could not be worked out on undo.
struct ReferenceChange {
  size_t item;
  int32_t before;
  int32_t after;
};

// The items whose reference changes when the list's entry i becomes entry
// newIndex[i] (-1: removed, so the item refers to none).
template <typename Record>
std::vector<ReferenceChange> ReferenceChanges(const ShowContent& show,
                                              const std::vector<int32_t>& newIndex) {
  // Must be called before the list is edited, as it compares the present references with the new
  // places. The item positions it records stay valid because editing masks or sounds does not move
  // items.
  std::vector<ReferenceChange> changes;
  constexpr int32_t ItemRecord::*ref = ReferenceInto<Record>();
  if constexpr (ref != nullptr) {
    for (size_t i = 0; i < show.items.size(); ++i) {
      const int32_t was = show.items[i].record.*ref;
      // Indexes that named no entry name none afterwards either.
      if (was < 0 || size_t(was) >= newIndex.size()) continue;
      // Removing mask 1 of three gives newIndex {0, -1, 1}: an item with mask 2 now refers to 1,
      // one with mask 1 to -1, and one with mask 0 needs no change.
      if (newIndex[size_t(was)] != was) changes.push_back({i, was, newIndex[size_t(was)]});
    }
  }
  return changes;
}

template <typename Record>
void ApplyReferences(ShowContent& show, const std::vector<ReferenceChange>& changes, bool redo) {
  constexpr int32_t ItemRecord::*ref = ReferenceInto<Record>();
  if constexpr (ref != nullptr)
    for (const ReferenceChange& c : changes)
      show.items[c.item].record.*ref = redo ? c.after : c.before;
}

template <typename T>
void Permute(std::vector<T>& v, const std::vector<size_t>& order) {
  std::vector<T> out;
  out.reserve(v.size());
  // order[k] is the old index of the entry that ends up at k: {a, b, c} with {2, 0, 1} becomes {c,
  // a, b}. Each index must occur exactly once, since an entry moved out twice would be lost;
  // Arrange checks that.
  for (size_t from : order) out.push_back(std::move(v[from]));
  v = std::move(out);
}

template <typename Record>
const char* ListName() {
  if constexpr (std::is_same_v<Record, ItemRecord>)
    return "items";
  else if constexpr (std::is_same_v<Record, MaskRecord>)
    return "masks";
  else if constexpr (std::is_same_v<Record, SoundRecord>)
    return "sounds";
  else
    return "melodies";
}

}  // namespace

ShowProject::ShowProject(const std::string& title) : show_(NewShow(title)) {}

ShowProject::ShowProject(ShowContent show, std::string file)
    : show_(std::move(show)), file_(std::move(file)) {}

ShowProject ShowProject::Open(const std::string& file) {
  if (CarriesPackage(file)) {
    const std::string beside = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
    // The folder is claimed at once, so that two imports running together cannot settle on the
    // same name. No value means this place cannot be written, and only then is the fallback folder
    // tried.
    std::optional<ProjectPlaces> places = FreePlacesIn(beside, file, true);
    if (!places) places = FreePlacesIn(FallbackProjectFolder(), file, true);
    if (!places)
      throw ShowImportError("cannot write a project for " + file + " beside it nor in " +
                            FallbackProjectFolder());
    try {
      return Import(file, *places);
    } catch (...) {
      // The folder claimed for it, empty again.
      std::error_code ec;
      // Import leaves a folder that existed before it empty, and remove deletes an empty folder
      // only. The error code keeps a failed cleanup from replacing the exception being passed on.
      std::filesystem::remove(places->entryFolder, ec);
      throw;
    }
  }
  const std::string title =
      QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString();
  // The full path keeps a later Save on the same file even if the current folder changes in
  // between.
  return ShowProject(LoadProjectAsWritten(file, title), FullPath(file));
}

ShowProject ShowProject::Import(const std::string& screensaver, const ProjectPlaces& places) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::symlink_status(places.projectFile, ec).type() != fs::file_type::not_found)
    throw ShowImportError(places.projectFile + " is there already");
  // Decides what the cleanup below restores: a folder that was not there is removed, one that was
  // there is left empty.
  const bool made = fs::symlink_status(places.entryFolder, ec).type() == fs::file_type::not_found;
  // A link to a folder is refused as well, because symlink_status does not follow it. Emptiness
  // matters because a failure deletes everything in the folder.
  if (!made && !(fs::symlink_status(places.entryFolder, ec).type() == fs::file_type::directory &&
                 fs::is_empty(places.entryFolder, ec) && !ec))
    throw ShowImportError(places.entryFolder + " is there already and not an empty folder");
  try {
    ShowProject project(ImportScreensaver(screensaver, places.entryFolder),
                        FullPath(places.projectFile));
    // The player plays a copy named *.exe as a presentation: made again so.
    project.show_.presentation = QFileInfo(QString::fromStdString(screensaver))
                                     .suffix()
                                     .compare("exe", Qt::CaseInsensitive) == 0;
    // Nothing has been written to the project file yet, so no point in the history counts as
    // saved.
    project.clean_.reset();
    return project;
  } catch (...) {
    // Back as it was: the folder held nothing of anyone else's.
    QDir folder(QString::fromStdString(places.entryFolder));
    folder.removeRecursively();
    // Open relies on this: the folder it claimed is there again for it to remove.
    if (!made) folder.mkpath(".");
    throw;
  }
}

void ShowProject::Save() {
  if (file_.empty()) throw ManifestError("the project has no file to be saved to yet");
  SaveProject(show_, file_);
  // Reached only when SaveProject has not thrown, so a failed save does not mark the show as
  // saved.
  clean_ = done_;
}

void ShowProject::SaveAs(const std::string& file) {
  // Written first, so that an exception leaves the project with its former file and save point.
  SaveProject(show_, file);
  file_ = FullPath(file);
  clean_ = done_;
}

void ShowProject::Do(Step step) {
  // Runs the edit itself; callers do not touch show_. Should it throw, the history is still as it
  // was.
  step.redo(show_);
  steps_.resize(done_);
  // The saved state lay among the steps just dropped. Saved at 5 and undone to 3, two new edits
  // would bring done_ back to 5 and pass for the saved show, though the content differs.
  if (clean_ && *clean_ > done_) clean_.reset();
  steps_.push_back(std::move(step));
  ++done_;
}

void ShowProject::Together(const std::string& text, const std::function<void()>& edits) {
  const size_t first = done_;
  // The edits take effect here as ordinary steps. If one throws, those before it stay applied and
  // remain separate steps.
  edits();
  if (done_ < first) throw std::logic_error("an undo inside a step of its own");
  if (done_ == first) return;
  std::vector<Step> parts(std::make_move_iterator(steps_.begin() + std::ptrdiff_t(first)),
                          std::make_move_iterator(steps_.begin() + std::ptrdiff_t(done_)));
  steps_.resize(first);
  // The save point, if still reachable, is at or before `first`: Do saw to it.
  done_ = first;
  // The parts are undone back to front, as each one's indexes fit only the state it left behind.
  Step step{text,
            [parts](ShowContent& s) {
              for (const Step& part : parts) part.redo(s);
            },
            [parts](ShowContent& s) {
              for (auto part = parts.rbegin(); part != parts.rend(); ++part) part->undo(s);
            }};
  // Pushed directly and not through Do, which would run the parts a second time.
  steps_.push_back(std::move(step));
  ++done_;
}

void ShowProject::Undo() {
  if (!CanUndo()) return;
  // With done_ at 3 this reverses steps_[2] and leaves 2; Redo then applies the same steps_[2] and
  // returns to 3.
  steps_[--done_].undo(show_);
}

void ShowProject::Redo() {
  if (!CanRedo()) return;
  steps_[done_++].redo(show_);
}

void ShowProject::SetHeader(const PackageHeader& header) {
  // An unchanged value must not reach Do, which would throw away the steps that can still be
  // redone.
  if (header == show_.header) return;
  const PackageHeader before = show_.header;
  Do({"Change the show's settings", [header](ShowContent& s) { s.header = header; },
      [before](ShowContent& s) { s.header = before; }});
}

void ShowProject::SetString(int index, const std::string& text) {
  if (index < 0 || index >= kStringCount)
    throw std::invalid_argument("no string " + std::to_string(index));
  const std::string before = show_.strings.all[size_t(index)];
  if (before == text) return;
  Do({"Change a text", [index, text](ShowContent& s) { s.strings.all[size_t(index)] = text; },
      [index, before](ShowContent& s) { s.strings.all[size_t(index)] = before; }});
}

void ShowProject::SetFile(ShowFile which, const std::string& file) {
  // Compared as full paths, so another spelling of the same path is no change. An empty name
  // clears the section.
  const std::string after = FullPath(file), before = show_.*which;
  if (after == before) return;
  Do({"Change a file", [which, after](ShowContent& s) { s.*which = after; },
      [which, before](ShowContent& s) { s.*which = before; }});
}

void ShowProject::SetPresentation(bool presentation) {
  if (presentation == show_.presentation) return;
  // One value serves both directions: a step is made only when the flag flips, so the former value
  // is its opposite.
  Do({presentation ? "Make a presentation" : "Make a screensaver",
      [presentation](ShowContent& s) { s.presentation = presentation; },
      [presentation](ShowContent& s) { s.presentation = !presentation; }});
}

template <typename Record>
void ShowProject::Change(ShowList<Record> list, const std::vector<size_t>& indexes,
                         const std::function<void(ShowEntry<Record>&)>& change) {
  struct Changed {
    size_t index;
    ShowEntry<Record> before, after;
  };
  std::vector<Changed> changed;
  const auto& v = show_.*list;
  for (size_t i : indexes) {
    if (i >= v.size()) throw std::invalid_argument("no entry " + std::to_string(i));
    // The callback works on a copy, so a bad index further on throws with the show untouched. An
    // index given twice starts from the same original both times, and undo restores that original.
    ShowEntry<Record> after = v[i];
    change(after);
    after.file = FullPath(after.file);
    if (!(after == v[i])) changed.push_back({i, v[i], std::move(after)});
  }
  if (changed.empty()) return;
  Do({std::string("Change ") + ListName<Record>(),
      [list, changed](ShowContent& s) {
        for (const Changed& c : changed) (s.*list)[c.index] = c.after;
      },
      [list, changed](ShowContent& s) {
        for (const Changed& c : changed) (s.*list)[c.index] = c.before;
      }});
}

template <typename Record>
void ShowProject::Insert(ShowList<Record> list, size_t at, std::vector<ShowEntry<Record>> entries) {
  if (entries.empty()) return;
  const size_t size = (show_.*list).size(), n = entries.size();
  // A position past the end appends.
  at = std::min(at, size);
  for (auto& e : entries) e.file = FullPath(e.file);
  std::vector<int32_t> newIndex(size);
  // Two entries added at 1 to a list of three give {0, 3, 4}: what stood at or after the position
  // moves up by two.
  for (size_t i = 0; i < size; ++i) newIndex[i] = int32_t(i < at ? i : i + n);
  const auto refs = ReferenceChanges<Record>(show_, newIndex);
  Do({std::string("Add ") + ListName<Record>(),
      [list, at, entries, refs](ShowContent& s) {
        auto& v = s.*list;
        v.insert(v.begin() + std::ptrdiff_t(at), entries.begin(), entries.end());
        ApplyReferences<Record>(s, refs, true);
      },
      [list, at, n, refs](ShowContent& s) {
        auto& v = s.*list;
        // The same range can be erased because undo meets the list just as the redo left it.
        v.erase(v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(at + n));
        ApplyReferences<Record>(s, refs, false);
      }});
}

template <typename Record>
void ShowProject::Remove(ShowList<Record> list, std::vector<size_t> indexes) {
  const auto& v = show_.*list;
  // Sorted and without duplicates, the indexes can be matched in one pass below, and the last is
  // the largest, so checking it covers them all.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  if (indexes.empty()) return;
  if (indexes.back() >= v.size())
    throw std::invalid_argument("no entry " + std::to_string(indexes.back()));
  std::vector<std::pair<size_t, ShowEntry<Record>>> removed;
  std::vector<int32_t> newIndex(v.size());
  size_t gone = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (gone < indexes.size() && indexes[gone] == i) {
      removed.emplace_back(i, v[i]);
      newIndex[i] = -1;
      ++gone;
    } else {
      // Survivors move down by the number removed before them: taking 1 and 3 out of five gives
      // {0, -1, 1, -1, 2}.
      newIndex[i] = int32_t(i - gone);
    }
  }
  const auto refs = ReferenceChanges<Record>(show_, newIndex);
  Do({std::string("Remove ") + ListName<Record>(),
      [list, removed, refs](ShowContent& s) {
        auto& v = s.*list;
        // Back to front, so that an erasure does not shift the positions still to be erased.
        for (auto r = removed.rbegin(); r != removed.rend(); ++r)
          v.erase(v.begin() + std::ptrdiff_t(r->first));
        ApplyReferences<Record>(s, refs, true);
      },
      [list, removed, refs](ShowContent& s) {
        auto& v = s.*list;
        // Front to back, so that everything before an entry is in place again and its old index is
        // right when it goes in.
        for (const auto& [i, e] : removed) v.insert(v.begin() + std::ptrdiff_t(i), e);
        ApplyReferences<Record>(s, refs, false);
      }});
}

template <typename Record>
void ShowProject::Arrange(ShowList<Record> list, const std::vector<size_t>& order) {
  const size_t size = (show_.*list).size();
  // The value size marks an old index not yet seen, which lets the loop catch duplicates as well
  // as indexes out of range.
  std::vector<size_t> inverse(size, size);
  if (order.size() != size) throw std::invalid_argument("not an order of the list");
  for (size_t k = 0; k < size; ++k) {
    if (order[k] >= size || inverse[order[k]] != size)
      throw std::invalid_argument("not an order of the list");
    inverse[order[k]] = k;
  }
  bool same = true;
  for (size_t k = 0; k < size && same; ++k) same = order[k] == k;
  if (same) return;
  // The inverse tells where each old entry goes, which is what the references need. For order {2,
  // 0, 1} it is {1, 2, 0}, and permuting by it turns {c, a, b} back into {a, b, c}.
  std::vector<int32_t> newIndex(inverse.begin(), inverse.end());
  const auto refs = ReferenceChanges<Record>(show_, newIndex);
  Do({std::string("Reorder ") + ListName<Record>(),
      [list, order, refs](ShowContent& s) {
        Permute(s.*list, order);
        ApplyReferences<Record>(s, refs, true);
      },
      [list, inverse, refs](ShowContent& s) {
        Permute(s.*list, inverse);
        ApplyReferences<Record>(s, refs, false);
      }});
}

// The position counts in the list as it stands before the move. Moving {3, 0} before 2 in a list
// of five gives the order {1, 0, 3, 2, 4}: the moved entries keep their order in the list, not
// that of the argument. A position past the end moves them to the end.
template <typename Record>
void ShowProject::Move(ShowList<Record> list, std::vector<size_t> indexes, size_t before) {
  const size_t size = (show_.*list).size();
  std::vector<bool> moving(size);
  for (size_t i : indexes) {
    if (i >= size) throw std::invalid_argument("no entry " + std::to_string(i));
    moving[i] = true;
  }
  std::vector<size_t> order;
  order.reserve(size);
  for (size_t i = 0; i < std::min(before, size); ++i)
    if (!moving[i]) order.push_back(i);
  std::sort(indexes.begin(), indexes.end());
  // A repeated index would make the order longer than the list, and Arrange would refuse it.
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  order.insert(order.end(), indexes.begin(), indexes.end());
  for (size_t i = std::min(before, size); i < size; ++i)
    if (!moving[i]) order.push_back(i);
  Arrange(list, order);
}

void ShowProject::SortItems(ItemSort by) {
  const auto& items = show_.items;
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t(0));
  if (by == ItemSort::Name) {
    // Names and dates are gathered once per item, indexed by its present place, instead of at each
    // comparison. The stable sort keeps equal ones in their present order.
    std::vector<std::string> names;
    for (const ShowItem& item : items)
      names.push_back(QFileInfo(QString::fromStdString(item.file)).fileName().toStdString());
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareNames(names[a], names[b]) < 0; });
  } else {
    std::vector<QDateTime> dates;
    for (const ShowItem& item : items) dates.push_back(DateTaken(item.file));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // Dated items come before undated ones, and two undated ones count as equal, which keeps the
      // comparison consistent as the sort requires.
      if (dates[a].isValid() != dates[b].isValid()) return dates[a].isValid();
      return dates[a].isValid() && dates[a] < dates[b];
    });
  }
  Arrange(&ShowContent::items, order);
}

std::vector<RefusedFile> ShowProject::AddItemFiles(size_t at,
                                                   const std::vector<std::string>& files) {
  std::vector<RefusedFile> refused;
  std::vector<ShowItem> added;
  for (const std::string& file : files) {
    // A refused file does not stop the others: it is reported with its reason, and the rest go in
    // together as one undo step, in the order given.
    if (auto why = WhyNotItemFile(file)) {
      refused.push_back({file, *why});
      continue;
    }
    ShowItem item;
    item.file = file;
    // Packing is decided by the extension alone, not by the file's contents.
    item.packed = !StoredAsItIs(ExtensionFromName(file, 8));
    item.record.extension = ExtensionFromName(file, 5);
    added.push_back(std::move(item));
  }
  Insert(&ShowContent::items, at, std::move(added));
  return refused;
}

// The bodies of these templates are visible only in this source, so other sources can link only
// the record types instantiated here. A further type would also need its own branch in ListName,
// which calls whatever is left "melodies".
#define SAVER_SHOW_LIST_EDITS(Record)                                                        \
  template void ShowProject::Change<Record>(ShowList<Record>, const std::vector<size_t>&,    \
                                            const std::function<void(ShowEntry<Record>&)>&); \
  template void ShowProject::Insert<Record>(ShowList<Record>, size_t,                        \
                                            std::vector<ShowEntry<Record>>);                 \
  template void ShowProject::Remove<Record>(ShowList<Record>, std::vector<size_t>);          \
  template void ShowProject::Move<Record>(ShowList<Record>, std::vector<size_t>, size_t);    \
  template void ShowProject::Arrange<Record>(ShowList<Record>, const std::vector<size_t>&);
SAVER_SHOW_LIST_EDITS(ItemRecord)
SAVER_SHOW_LIST_EDITS(MaskRecord)
SAVER_SHOW_LIST_EDITS(SoundRecord)
SAVER_SHOW_LIST_EDITS(MelodyRecord)
#undef SAVER_SHOW_LIST_EDITS

}  // namespace saver
