/*
 * Builds a runnable screensaver out of byte ranges of existing files. CopyScreensaver looks at the
 * first four bytes to choose between a plain copy and ImportPackage. ImportPackage gets the
 * source's package through ReadPackageOrThrow before any output is written, then appends those
 * bytes unchanged to the player's. Both write through WriteAtomically with mode 0755.
 */
#include "package_import.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "install_files.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

std::string FailureText() {
  std::string t(kReadDataFailureText);
  for (size_t i; (i = t.find("\r\n")) != std::string::npos;) t.erase(i, 1);
  return t;
}

// A file that cannot be opened gives false too, so the read in ImportPackage is what reports it.
bool IsLinuxProgram(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char magic[4] = {};
  f.read(magic, 4);
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape.
  return f.gcount() == 4 && std::memcmp(magic,
                                        "\x7f"
                                        "ELF",
                                        4) == 0;
}

}  // namespace

Package ReadPackageOrThrow(const std::string& path, bool withRecords) {
  Package p;
  if (auto r = ReadPackageFile(path, p, withRecords); !r) {
    if (r.failure().kind == Failure::Kind::CannotOpen) throw InstallError("cannot open " + path);
    throw NoPackageError(FailureText());
  }
  return p;
}

void CopyScreensaver(const std::string& show, const std::string& target, const std::string& player,
                     std::ostream& out) {
  if (IsLinuxProgram(show)) {
    std::error_code ec;
    const auto size = fs::file_size(show, ec);
    if (ec) throw InstallError("cannot read " + show);
    WriteAtomically(
        target, [&](std::ostream& o) { CopyRange(show, 0, int64_t(size), o); }, 0755);
  } else {
    ImportPackage(show, player, target);
    out << "  " << show << " is not a Linux program: its package now plays on " << player << "\n";
  }
}

void ImportPackage(const std::string& source, const std::string& player,
                   const std::string& output) {
  const Package p = ReadPackageOrThrow(source, true);
  // A player that carries a package itself gives only its bare part.
  std::error_code ec;
  const auto playerSize = fs::file_size(player, ec);
  if (ec) throw InstallError("cannot read the player " + player);
  Package own;
  // A player of 1000 bytes whose own package starts at 900 gives 900 here; one without a package
  // gives all 1000.
  const int64_t bare = ReadPackageFile(player, own, false) ? own.packageStart()
                                                           : int64_t(playerSize);
  WriteAtomically(
      output,
      [&](std::ostream& o) {
        CopyRange(player, 0, bare, o);
        CopyRange(source, p.packageStart(), p.header.packageSize, o);
      },
      0755);
}

}  // namespace saver
