/*
 * Provides the installer's safe names and its file access, with failures reported as InstallError.
 * A title passes through HackLabelOf for display, and a label through HackFileName for the name on
 * disk. Output goes from the caller's function into an ostream over FdBuf, then to a temporary
 * file that WriteAtomically renames into place. FdBuf keeps the errno of a failed write, because
 * the ostream itself only remembers that something failed.
 */
#include "install_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <vector>

#include "base/text.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

bool IsAsciiAlnum(char16_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

std::string Hex8(std::string_view s) {
  // The 32-bit FNV-1a hash, whose product wraps on purpose. The result depends on the label alone,
  // so the same label gives the same file name on each run.
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

// A stream onto a file descriptor, so that the temporary file is written
// through the descriptor that made it and never reopened by its name.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdBuf() override { sync(); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    // Called when the buffer is full: empty it first, then store the character that did not fit.
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    for (char* p = pbase(); p < pptr();) {
      // write() may take only part of the data, so the loop goes on from where it stopped.
      const ssize_t n = ::write(fd_, p, size_t(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        // Drops what could not be written, so the destructor's sync() does not try it again.
        // error_ stays set even if a later write succeeds.
        setp(buf_, buf_ + sizeof buf_);
        return -1;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  int fd_;
  int error_ = 0;
  char buf_[1 << 16];
};

}  // namespace

// ---------------------------------------------------------------- names

std::string HackLabelOf(const QString& in) {
  QString out;
  bool pendingSpace = false;
  for (QChar c : in) {
    char16_t u = c.unicode();
    if (u == '"') continue;
    if (u == '/' || u == '\\') u = '-';
    if (u < 0x20 || (u >= 0x7f && u <= 0xa0) || u == ' ' || c.isSpace()) {
      // Spaces are held back until a visible character follows, which collapses runs and drops
      // them at both ends. The title .. A/B "x" comes out as A-B x once the leading dots are gone.
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.isEmpty()) out += ' ';
    pendingSpace = false;
    out += QChar(u);
  }
  // A leading dot would hide the file; dots and spaces go together.
  while (!out.isEmpty() && (out[0] == '.' || out[0] == ' ')) out.remove(0, 1);
  // The cut can fall just after a space, hence the trim behind it.
  out = out.left(80).trimmed();
  if (out.isEmpty()) out = "Slideshow";
  return out.toStdString();
}

std::string HackLabel(std::string_view latin1Title) { return HackLabelOf(FromLatin1(latin1Title)); }

std::string HackFileName(std::string_view label) {
  // Compatibility decomposition splits an accented letter into its base letter and a mark, and the
  // loop drops the mark. "Café  Noël!" becomes cafe_noel: the two spaces give one underscore and
  // the last one is trimmed.
  const QString s = QString::fromUtf8(label.data(), qsizetype(label.size()))
                        .normalized(QString::NormalizationForm_KD);
  std::string out;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (IsAsciiAlnum(u) || u == '-' || u == '.' || u == '+' || u == '_') {
      if (u == '_' && !out.empty() && out.back() == '_') continue;
      // The settings dialog looks for the lower-case <name>.xml.
      out += char(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
    } else if (c.category() == QChar::Mark_NonSpacing) {
      continue;  // the accent of a decomposed letter
    } else if (out.empty() || out.back() != '_') {
      out += '_';
    }
  }
  auto trim = [&] {
    size_t b = out.find_first_not_of("._-+");
    out = b == std::string::npos ? "" : out.substr(b);
    while (!out.empty() && out.back() == '_') out.pop_back();
  };
  trim();
  // Cutting can leave an underscore at the end, so trim() runs again.
  if (out.size() > 64) out.resize(64);
  trim();
  // A label with no usable letter, such as one all in Cyrillic, still gets a name of its own
  // through the hash.
  if (out.empty()) out = "slideshow-" + Hex8(label);
  return out;
}

std::string HackCommandWord(const std::string& path) {
  bool plain = !path.empty();
  for (unsigned char c : path) {
    if (c == '\'' || c == '"' || c == '\\' || c < 0x20 || c == 0x7f)
      throw InstallError("the path " + path + " cannot be written in the programs: list");
    if (!(IsAsciiAlnum(c) || std::strchr("/._+,:@%-", c))) plain = false;
  }
  // The single quotes need no escapes inside, because the loop has refused every path that holds
  // one.
  return plain ? path : "'" + path + "'";
}

// ------------------------------------------------------------- files

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw InstallError("cannot read " + path + ": " + std::strerror(errno));
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw InstallError("cannot read " + path);
  return s;
}

std::string WriteFailure(const std::string& path, int err) {
  std::string m = "cannot write " + path + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM) m += " (installing for the whole system needs root)";
  return m;
}

void WriteAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                     mode_t mode, bool followLink) {
  std::error_code ec;
  fs::path target = path;
  if (followLink && fs::is_symlink(target, ec)) {
    // A link whose target does not exist fails here; target then stays the link, and the rename
    // replaces it.
    const fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  // The temporary file must be in the target's folder, since rename() does not work across file
  // systems.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) throw InstallError(WriteFailure(path, errno));
  bool open = true;
  try {
    int err = 0;
    {
      FdBuf buf(fd);
      std::ostream o(&buf);
      write(o);
      o.flush();
      err = buf.error();
      // The stream can fail without a failed write(), so that case gets an error code of its own.
      if (!err && !o) err = EIO;
    }
    // mkostemp makes the file readable by its owner only; fchmod sets the exact mode, without the
    // umask.
    if (!err && fchmod(fd, mode) != 0) err = errno;
    // The data reaches the disk before the name does, so a crash should not leave the name on an
    // empty file.
    if (!err && fsync(fd) != 0) err = errno;
    // Cleared before close(), because the descriptor must not be closed a second time in the
    // handler even when close() reports an error.
    open = false;
    if (close(fd) != 0 && !err) err = errno;
    if (err) throw InstallError(WriteFailure(path, err));
    // rename() replaces a link at the destination; it never follows it.
    if (std::rename(tmp.c_str(), target.c_str()) != 0)
      throw InstallError(WriteFailure(path, errno));
  } catch (...) {
    if (open) close(fd);
    unlink(tmp.c_str());
    throw;
  }
}

void WriteText(const std::string& path, const std::string& text, mode_t mode, bool followLink) {
  WriteAtomically(
      path, [&](std::ostream& o) { o.write(text.data(), std::streamsize(text.size())); }, mode,
      followLink);
}

mode_t ModeOf(const std::string& path, mode_t fallback) {
  struct stat st {};
  // Follows a link, so the bits are those of its target. The mask drops the file type and keeps
  // the set-id and sticky bits.
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

void CopyRange(const std::string& path, int64_t from, int64_t n, std::ostream& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InstallError("cannot read " + path);
  in.seekg(from);
  std::vector<char> buf(1 << 20);
  while (n > 0) {
    const std::streamsize step = std::streamsize(std::min<int64_t>(n, int64_t(buf.size())));
    in.read(buf.data(), step);
    // A file that ends before from + n is an error, not a shorter copy. A failed seek also ends
    // here, as the read then yields nothing.
    if (in.gcount() != step) throw InstallError("cannot read " + path);
    out.write(buf.data(), step);
    n -= step;
  }
}

}  // namespace saver
