// The show being authored: a ShowContent, the project file it is saved to,
// and every edit as one step that can be undone and redone. Plain C++ and
// QtCore: the builder's window drives it, and the tests do without one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/show_content.h"
#include "project/show_import.h"

namespace saver {

enum class ItemSort { Name, DateTaken };

// A file AddItemFiles left out, and why the player could not show it.
struct RefusedFile {
  std::string file;
  std::string reason;
};

class ShowProject {
 public:
  // A new, empty show with that title, not yet saved anywhere.
  explicit ShowProject(const std::string& title = "New Show");
  ShowProject(ShowContent show, std::string file);

  // A project file, or any file that carries a package: a screensaver is
  // read into a new project beside it under the first free name
  // (FreePlacesIn), or in FallbackProjectFolder() when its own folder cannot
  // be written; nothing there is replaced. The project is modified until it
  // is saved. A project's files that cannot be read are kept by their paths
  // (UnreadableShowFiles finds them). Throws ManifestError or
  // ShowImportError.
  static ShowProject Open(const std::string& file);
  // A screensaver read into a new project at `places`. Throws
  // ShowImportError, and writes nothing, when the project file is there
  // already or the entry folder is there and not empty.
  static ShowProject Import(const std::string& screensaver, const ProjectPlaces& places);
  // Throws ManifestError; the project is unmodified afterwards.
  void Save();
  void SaveAs(const std::string& file);

  const ShowContent& show() const { return show_; }
  const std::string& file() const { return file_; }
  bool modified() const { return clean_ != done_; }

  // The edits, each one step. Files are kept as full paths.
  void SetHeader(const PackageHeader& header);
  void SetString(int index, const std::string& text);
  void SetFile(ShowFile which, const std::string& file);
  void SetPresentation(bool presentation);

  // Changes the entries at `indexes` of a list in one step.
  template <typename Record>
  void Change(ShowList<Record> list, const std::vector<size_t>& indexes,
              const std::function<void(ShowEntry<Record>&)>& change);
  // Inserts before `at` (the end when beyond it).
  template <typename Record>
  void Insert(ShowList<Record> list, size_t at, std::vector<ShowEntry<Record>> entries);
  template <typename Record>
  void Remove(ShowList<Record> list, std::vector<size_t> indexes);
  // Moves the entries at `indexes`, in their order, before the entry that is
  // at `before` now (the end when beyond it).
  template <typename Record>
  void Move(ShowList<Record> list, std::vector<size_t> indexes, size_t before);
  // The list becomes old[order[0]], old[order[1]], ...; `order` must be a
  // permutation of the list's indexes (else std::invalid_argument).
  template <typename Record>
  void Arrange(ShowList<Record> list, const std::vector<size_t>& order);
  // Items by file name, or by the date their pictures were taken (files
  // without one last); equal keys keep their order.
  void SortItems(ItemSort by);

  // Adds the files that pass the cheap check (WhyNotItemFile) as items before
  // `at`, in one step, each with a default record, and returns the others;
  // nothing is decoded. Files compressed already are stored as they are.
  std::vector<RefusedFile> AddItemFiles(size_t at, const std::vector<std::string>& files);

  // The edits `edits` makes are one step named `text` (none when it made
  // none), undone and redone together: adding a sound and giving it to the
  // selected items is one thing to the user.
  void Together(const std::string& text, const std::function<void()>& edits);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  void Undo();
  void Redo();
  // What Undo and Redo would take back or do again ("Remove items"); empty
  // when nothing.
  std::string UndoText() const { return CanUndo() ? steps_[done_ - 1].text : std::string(); }
  std::string RedoText() const { return CanRedo() ? steps_[done_].text : std::string(); }

 private:
  struct Step {
    std::string text;
    std::function<void(ShowContent&)> redo;
    std::function<void(ShowContent&)> undo;
  };
  // Applies the step and makes it the last one done.
  void Do(Step step);

  ShowContent show_;
  std::string file_;
  std::vector<Step> steps_;
  size_t done_ = 0;
  // How many steps were done when the show was last saved; none when that
  // state can no longer be reached.
  std::optional<size_t> clean_ = 0;
};

}  // namespace saver
