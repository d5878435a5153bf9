// Making a screensaver from the show being authored: the files checked
// first, then the player copied with the package appended, in steps that
// report progress and can be cancelled. Runs on any thread; the builder's
// window runs it off its own.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "project/show_content.h"

namespace saver {

// A file the show names that cannot go into the package, and why ("does
// not exist", or why the player cannot show an item).
struct FileProblem {
  std::string file;
  std::string reason;
};
class ItemCheckCache;
// Every such file of the show, items first; empty when the build can go on.
// With `checks`, an item checked since it last changed is only opened, and
// the others' results are remembered there.
std::vector<FileProblem> ShowFileProblems(const ShowContent& show,
                                          ItemCheckCache* checks = nullptr);
// Only the files that cannot be read at all (missing, a folder, refused),
// in the same order, without looking into them: quick enough for every
// opening of a project.
std::vector<FileProblem> UnreadableShowFiles(const ShowContent& show);

class BuildCancelled : public std::runtime_error {
 public:
  BuildCancelled() : std::runtime_error("cancelled") {}
};

// Told the percentage done (0 to 100); false cancels the build.
using BuildProgress = std::function<bool(int percent)>;

// Writes a copy of `player` with the show's package appended to `output`
// and returns the file's size. The file is written beside it under another
// name and renamed into place at the end, so a cancelled or failed build
// leaves nothing at `output` (an earlier file there stays as it was) and no
// partial file. Throws BuildCancelled, ManifestError (a file cannot be read)
// or PackageWriteError.
uint64_t BuildScreensaver(const ShowContent& show, const std::string& player,
                          const std::string& output, const BuildProgress& progress);

}  // namespace saver
