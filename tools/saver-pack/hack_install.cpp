#include "hack_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>
#include <vector>

#include "base/text.h"
#include "package/package_reader.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

// ---------------------------------------------------------------- names

bool IsAsciiAlnum(char16_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

std::string LabelFrom(const QString& in) {
  QString out;
  bool pendingSpace = false;
  for (QChar c : in) {
    char16_t u = c.unicode();
    if (u == '"') continue;
    if (u == '/' || u == '\\') u = '-';
    if (u < 0x20 || (u >= 0x7f && u <= 0xa0) || u == ' ' || c.isSpace()) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.isEmpty()) out += ' ';
    pendingSpace = false;
    out += QChar(u);
  }
  // A leading dot would hide the file; dots and spaces go together.
  while (!out.isEmpty() && (out[0] == '.' || out[0] == ' ')) out.remove(0, 1);
  out = out.left(80).trimmed();
  if (out.isEmpty()) out = "Slideshow";
  return out.toStdString();
}

std::string Hex8(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

// ------------------------------------------------- the programs: list

// A physical line: [begin, contentEnd) is the text, [contentEnd, end) its ending.
struct Line {
  size_t begin, contentEnd, end;
};

std::vector<Line> SplitLines(const std::string& s) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({pos, s.size(), s.size()});
      break;
    }
    size_t contentEnd = nl;
    if (contentEnd > pos && s[contentEnd - 1] == '\r') --contentEnd;
    lines.push_back({pos, contentEnd, nl + 1});
    pos = nl + 1;
  }
  return lines;
}

// A line whose text ends in an odd number of backslashes goes on.
bool Continues(const std::string& s, const Line& l) {
  size_t n = 0;
  for (size_t i = l.contentEnd; i > l.begin && s[i - 1] == '\\'; --i) ++n;
  return n % 2 == 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllBlank(const std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!IsBlank(s[i])) return false;
  return true;
}

// The resource line "programs:" (optionally "*programs:"); `valueStart` is
// the position after its colon.
bool IsProgramsKey(const std::string& s, const Line& l, size_t& valueStart) {
  size_t i = l.begin;
  while (i < l.contentEnd && IsBlank(s[i])) ++i;
  if (i < l.contentEnd && s[i] == '*') ++i;
  static constexpr std::string_view kKey = "programs";
  if (s.compare(i, kKey.size(), kKey) != 0) return false;
  i += kKey.size();
  while (i < l.contentEnd && IsBlank(s[i])) ++i;
  if (i >= l.contentEnd || s[i] != ':') return false;
  valueStart = i + 1;
  return true;
}

struct Block {
  size_t header = 0, last = 0;  // line indices
  size_t valueStart = 0;
};

struct Entry {
  size_t first = 0, last = 0;         // file offsets of its first and last non-blank character
  size_t sepEnd = std::string::npos;  // file offset after its "\n", if it has one
  std::string text;
};

struct Programs {
  std::vector<Line> lines;
  std::optional<Block> block;  // the last programs: resource wins, as for the daemon
  std::vector<Entry> entries;

  size_t LineOf(size_t offset) const {
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](size_t o, const Line& l) { return o < l.begin; });
    return size_t(it - lines.begin()) - 1;
  }
};

Programs ParsePrograms(const std::string& s) {
  Programs p;
  p.lines = SplitLines(s);
  for (size_t i = 0; i < p.lines.size();) {
    size_t j = i;
    while (j + 1 < p.lines.size() && Continues(s, p.lines[j])) ++j;
    size_t valueStart = 0;
    if (IsProgramsKey(s, p.lines[i], valueStart)) p.block = Block{i, j, valueStart};
    i = j + 1;
  }
  if (!p.block) return p;

  // The value with its continuations joined, each character with its place in the file.
  std::vector<size_t> at;
  for (size_t k = p.block->header; k <= p.block->last; ++k) {
    const Line& l = p.lines[k];
    const size_t from = k == p.block->header ? p.block->valueStart : l.begin;
    const size_t to = Continues(s, l) ? l.contentEnd - 1 : l.contentEnd;
    for (size_t o = from; o < to; ++o) at.push_back(o);
  }
  Entry cur;
  bool any = false;
  auto finish = [&](size_t sepEnd) {
    if (any) {
      cur.sepEnd = sepEnd;
      p.entries.push_back(cur);
    }
    cur = Entry{};
    any = false;
  };
  for (size_t i = 0; i < at.size(); ++i) {
    const char c = s[at[i]];
    if (c == '\\' && i + 1 < at.size() && s[at[i + 1]] == 'n') {
      finish(at[i + 1] + 1);
      ++i;
      continue;
    }
    size_t n = 1;
    if (c == '\\' && i + 1 < at.size()) n = 2;  // an escaped character stays in the entry
    for (size_t k = 0; k < n; ++k) {
      const size_t o = at[i + k];
      if (!IsBlank(s[o])) {
        if (!any) cur.first = o;
        any = true;
        cur.last = o;
      }
      if (any) cur.text += s[o];
    }
    i += n - 1;
  }
  finish(std::string::npos);
  for (Entry& e : p.entries)
    while (!e.text.empty() && IsBlank(e.text.back())) e.text.pop_back();
  return p;
}

struct ParsedEntry {
  std::optional<std::string> name;
  std::string program;  // the command's first word, unquoted
};

// [-] [visual:] ["name"] command ...
ParsedEntry ParseEntry(const std::string& t) {
  ParsedEntry r;
  size_t p = 0;
  auto skip = [&] {
    while (p < t.size() && IsBlank(t[p])) ++p;
  };
  skip();
  if (p < t.size() && t[p] == '-') {
    ++p;
    skip();
  }
  size_t q = p;
  while (q < t.size() && t[q] != ':' && t[q] != '"' && !IsBlank(t[q])) ++q;
  if (q < t.size() && t[q] == ':') {
    p = q + 1;
    skip();
  }
  if (p < t.size() && t[p] == '"') {
    const size_t close = t.find('"', p + 1);
    const size_t end = close == std::string::npos ? t.size() : close;
    r.name = t.substr(p + 1, end - p - 1);
    p = close == std::string::npos ? t.size() : close + 1;
    skip();
  }
  if (p < t.size() && (t[p] == '\'' || t[p] == '"')) {
    const size_t close = t.find(t[p], p + 1);
    r.program = t.substr(p + 1, (close == std::string::npos ? t.size() : close) - p - 1);
  } else {
    size_t e = p;
    while (e < t.size() && !IsBlank(t[e])) ++e;
    r.program = t.substr(p, e - p);
  }
  return r;
}

int FindEntry(const Programs& p, const std::string& program) {
  for (size_t i = 0; i < p.entries.size(); ++i)
    if (ParseEntry(p.entries[i].text).program == program) return int(i);
  return -1;
}

// The layout the daemon's own settings tool writes.
constexpr std::string_view kProgramsHeader = "programs:\t\t\t\t\t\t\t\t      \\";

std::string LineEnding(const std::string& s, const Line& l) {
  return l.end > l.contentEnd ? s.substr(l.contentEnd, l.end - l.contentEnd) : "\n";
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

// A stream onto a file descriptor, so that the temporary file is written
// through the descriptor that made it and never reopened by its name.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdBuf() override { sync(); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    for (char* p = pbase(); p < pptr();) {
      const ssize_t n = ::write(fd_, p, size_t(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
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

// Writes a new temporary file beside `path` and renames it into place, so a
// failure never leaves a partial file and a symbolic link at `path` is
// replaced by the file, never written through. Only with `followLink` (the
// user's ~/.xscreensaver, which a dotfile manager may keep as a link) is a
// link's target edited instead.
void WriteAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                     mode_t mode, bool followLink = false) {
  std::error_code ec;
  fs::path target = path;
  if (followLink && fs::is_symlink(target, ec)) {
    const fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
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
      if (!err && !o) err = EIO;
    }
    if (!err && fchmod(fd, mode) != 0) err = errno;
    if (!err && fsync(fd) != 0) err = errno;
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

mode_t ModeOf(const std::string& path, mode_t fallback) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

// Copies [from, from + n) of a file to the stream in 1 MiB steps.
void CopyRange(const std::string& path, int64_t from, int64_t n, std::ostream& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InstallError("cannot read " + path);
  in.seekg(from);
  std::vector<char> buf(1 << 20);
  while (n > 0) {
    const std::streamsize step = std::streamsize(std::min<int64_t>(n, int64_t(buf.size())));
    in.read(buf.data(), step);
    if (in.gcount() != step) throw InstallError("cannot read " + path);
    out.write(buf.data(), step);
    n -= step;
  }
}

std::string FailureText() {
  std::string t(kReadDataFailureText);
  for (size_t i; (i = t.find("\r\n")) != std::string::npos;) t.erase(i, 1);
  return t;
}

// Reads the package of a file; the player's failure text when there is none.
Package ReadPackageOrThrow(const std::string& path, bool withRecords) {
  Package p;
  if (auto r = ReadPackageFile(path, p, withRecords); !r) {
    if (r.failure().kind == Failure::Kind::CannotOpen) throw InstallError("cannot open " + path);
    throw NoPackageError(FailureText());
  }
  return p;
}

bool HoldsPackage(const std::string& path) {
  Package p;
  return ReadPackageFile(path, p, false).ok();
}

bool IsLinuxProgram(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char magic[4] = {};
  f.read(magic, 4);
  return f.gcount() == 4 && std::memcmp(magic,
                                        "\x7f"
                                        "ELF",
                                        4) == 0;
}

// A screensaver built for Linux is copied as it is; any other file (a
// Windows .scr) has its package moved onto our player.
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

// The label of a show: its title, or its file name when the title is empty.
std::string ShowLabel(const std::string& show, const Package& p) {
  const std::string& title = p.strings.title();
  if (!title.empty()) return HackLabel(title);
  return LabelFrom(QFileInfo(QString::fromLocal8Bit(show.c_str())).completeBaseName());
}

// NAME of uninstall: a screensaver file (its title counts) or the name itself.
std::string NameToFile(const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(name, ec)) {
    Package p;
    if (ReadPackageFile(name, p, false)) return HackFileName(ShowLabel(name, p));
  }
  return HackFileName(LabelFrom(QString::fromLocal8Bit(name.c_str())));
}

std::string UserHackDir(const InstallPlaces& places) {
  if (places.home.empty() || places.home[0] != '/')
    throw InstallError("$HOME is not set to an absolute folder");
  return places.home + "/.local/share/Quillmoor/screensavers";
}

// Refuses to replace what is at `target` unless it is missing or the copy
// of a show with the same title: another show's copy, a symbolic link (which
// --force replaces, never follows) or any other file needs `force`; with
// `onlyShows` (the daemon's folder) a file that is no screensaver is never
// replaced.
void CheckReplace(const std::string& target, const Package& p, bool force, bool onlyShows) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (ec || !fs::exists(st)) return;
  std::string what;
  if (fs::is_symlink(st)) {
    what = "is a symbolic link";
  } else {
    Package other;
    if (!fs::is_regular_file(st) || !ReadPackageFile(target, other, false)) {
      if (onlyShows)
        throw InstallError(target + " exists and is not a slideshow screensaver; not replaced");
      what = "is not a slideshow screensaver";
    } else if (other.strings.title() == p.strings.title()) {
      return;  // an earlier install of this show
    } else {
      what = "is the screensaver \"" + ShowLabel(target, other) + "\"";
    }
  }
  if (!force) throw InstallError(target + " exists and " + what + "; --force replaces it");
}

std::string BackupPath(const std::string& rc, const std::string& file) {
  return rc + "." + file + ".bak";
}

constexpr std::string_view kXmlMark = "<!-- Made by saver-pack;";

bool IsOurXml(const std::string& path) {
  try {
    return ReadText(path).find(kXmlMark) != std::string::npos;
  } catch (const InstallError&) {
    return false;
  }
}

// Text for the settings description. The dialog shows entity references
// as they are written, so the characters that would need one are replaced.
std::string XmlText(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "and"; break;
      case '<': o += "\u2039"; break;
      case '>': o += "\u203a"; break;
      case '"': o += "'"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') break;
        o += c;
    }
  }
  return o;
}

}  // namespace

void WriteText(const std::string& path, const std::string& text, mode_t mode, bool followLink) {
  WriteAtomically(
      path, [&](std::ostream& o) { o.write(text.data(), std::streamsize(text.size())); }, mode,
      followLink);
}

// ---------------------------------------------------------------- API

std::string HackLabel(std::string_view latin1Title) { return LabelFrom(FromLatin1(latin1Title)); }

std::string HackFileName(std::string_view label) {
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
  if (out.size() > 64) out.resize(64);
  trim();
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
  return plain ? path : "'" + path + "'";
}

std::string ProgramsEntry(const std::string& label, const std::string& program) {
  return "  \"" + label + "\"  " + HackCommandWord(program) + " --root";
}

ProgramsEdit AddToPrograms(const std::string& file, const std::string& label,
                           const std::string& program) {
  const std::string entry = ProgramsEntry(label, program);
  const Programs p = ParsePrograms(file);
  ProgramsEdit r;
  if (!p.block) {
    r.text = file;
    if (!r.text.empty() && r.text.back() != '\n') r.text += '\n';
    r.text += std::string(kProgramsHeader) + "\n" + entry + " \\n\\\n\n";
    r.index = 0;
    return r;
  }
  if (const int i = FindEntry(p, program); i >= 0) {
    const Entry& e = p.entries[size_t(i)];
    r.text = file.substr(0, e.first) + entry.substr(2) + file.substr(e.last + 1);
    r.index = i;
    r.updated = true;
    return r;
  }
  r.index = int(p.entries.size());
  const bool hasEntries = !p.entries.empty();
  const size_t li = hasEntries ? p.LineOf(p.entries.back().last) : p.block->header;
  const Line& l = p.lines[li];
  const bool separated = !hasEntries || (p.entries.back().sepEnd != std::string::npos &&
                                         p.LineOf(p.entries.back().sepEnd - 1) == li);
  const std::string eol = LineEnding(file, l);
  if (Continues(file, l)) {
    // The usual case: our line goes after the last entry's line.
    const std::string before = l.end > l.contentEnd ? "" : eol;
    r.text = file.substr(0, l.end) + before + (separated ? "" : "\\n") + entry + " \\n\\" + eol +
             file.substr(l.end);
  } else {
    // The list ends on this line: it continues now, and ours ends the list.
    std::string more;
    if (!hasEntries)
      more = l.contentEnd > l.begin && IsBlank(file[l.contentEnd - 1]) ? "\\" : " \\";
    else
      more = separated ? "\\" : " \\n\\";
    r.text = file.substr(0, l.contentEnd) + more + eol + entry + " \\n" +
             (l.end > l.contentEnd ? eol : "") + file.substr(l.end);
  }
  return r;
}

std::optional<std::string> FindInPrograms(const std::string& file, const std::string& program) {
  const Programs p = ParsePrograms(file);
  const int i = FindEntry(p, program);
  if (i < 0) return std::nullopt;
  return ParseEntry(p.entries[size_t(i)].text).name.value_or("");
}

std::optional<std::string> RemoveFromPrograms(const std::string& file, const std::string& program) {
  std::string s = file;
  bool found = false;
  for (;;) {
    const Programs p = ParsePrograms(s);
    const int i = FindEntry(p, program);
    if (i < 0) break;
    found = true;
    const Entry& e = p.entries[size_t(i)];
    const size_t l1 = p.LineOf(e.first);
    const size_t end = e.sepEnd != std::string::npos ? e.sepEnd : e.last + 1;
    const size_t l2 = p.LineOf(end - 1);
    const Line& last = p.lines[l2];
    const bool cont = Continues(s, last);
    const bool ownLines = l1 > p.block->header && AllBlank(s, p.lines[l1].begin, e.first) &&
                          AllBlank(s, end, cont ? last.contentEnd - 1 : last.contentEnd);
    if (!ownLines) {
      s.erase(e.first, end - e.first);
      continue;
    }
    s.erase(p.lines[l1].begin, last.end - p.lines[l1].begin);
    if (!cont) {
      // Ours ended the list: the line before it ends it again.
      const Line& prev = p.lines[l1 - 1];
      s.erase(prev.contentEnd - 1, 1);
      if (last.end == last.contentEnd && prev.end > prev.contentEnd)
        s.erase(prev.contentEnd - 1, prev.end - prev.contentEnd);
    }
  }
  if (!found) return std::nullopt;
  return s;
}

std::string MinimalXScreenSaverFile(const std::string& label, const std::string& program) {
  return "# XScreenSaver preferences, begun by saver-pack. The daemon adds its own\n"
         "# screensavers to this list; xscreensaver-settings may rewrite the file.\n"
         "\n" +
         std::string(kProgramsHeader) + "\n" + ProgramsEntry(label, program) + " \\n\\\n\n";
}

std::string HackConfigXml(const std::string& fileName, const std::string& label,
                          const std::string& latin1About, int secondsPerItem, int effectSpeed) {
  std::string about = FromLatin1(latin1About).toStdString();
  for (size_t i; (i = about.find('\r')) != std::string::npos;) about.erase(i, 1);
  const size_t b = about.find_first_not_of(" \t\n"), e = about.find_last_not_of(" \t\n");
  about = b == std::string::npos ? "A slideshow screensaver." : about.substr(b, e - b + 1);
  const int seconds = std::clamp(secondsPerItem, 1, 60);
  const int speed = std::clamp(effectSpeed, 1, 10);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kXmlMark) +
         " saver-pack uninstall removes it with the hack. -->\n"
         "\n"
         "<screensaver name=\"" +
         XmlText(fileName) + "\" _label=\"" + XmlText(label) +
         "\">\n"
         "\n"
         "  <command arg=\"--root\"/>\n"
         "\n"
         "  <number id=\"seconds\" type=\"slider\" arg=\"--seconds %\"\n"
         "          _label=\"Seconds per picture\" _low-label=\"Short\" _high-label=\"Long\"\n"
         "          low=\"1\" high=\"60\" default=\"" +
         std::to_string(seconds) +
         "\"/>\n"
         "\n"
         "  <number id=\"effectSpeed\" type=\"slider\" arg=\"--effect-speed %\"\n"
         "          _label=\"Transition speed\" _low-label=\"Slow\" _high-label=\"Fast\"\n"
         "          low=\"1\" high=\"10\" default=\"" +
         std::to_string(speed) +
         "\"/>\n"
         "\n"
         "  <select id=\"order\">\n"
         "    <option id=\"stored\" _label=\"Order as set up\"/>\n"
         "    <option id=\"sequential\" _label=\"In sequence\" arg-set=\"--order sequential\"/>\n"
         "    <option id=\"random\" _label=\"Random\" arg-set=\"--order random\"/>\n"
         "    <option id=\"shuffle\" _label=\"Shuffled\" arg-set=\"--order shuffle\"/>\n"
         "  </select>\n"
         "\n"
         "  <boolean id=\"mute\" _label=\"Mute music and sounds\" arg-set=\"--mute\"/>\n"
         "  <boolean id=\"reduce-motion\" _label=\"Reduce motion\" arg-set=\"--reduce-motion\"/>\n"
         "\n"
         "  <_description>\n" +
         XmlText(about) +
         "\n  </_description>\n"
         "</screensaver>\n";
}

void InstallUser(const std::string& show, const InstallPlaces& places, std::ostream& out) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p), file = HackFileName(label);
  const std::string dir = UserHackDir(places);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw InstallError("cannot make " + dir + ": " + ec.message());
  const std::string target = dir + "/" + file;
  CheckReplace(target, p, places.force, false);

  out << "Installing \"" << label << "\" for you:\n";
  CopyScreensaver(show, target, places.player, out);
  out << "  copied " << show << " to " << target << "\n";

  const std::string rc = places.home + "/.xscreensaver";
  int index = 0;
  if (fs::exists(rc, ec)) {
    const std::string old = ReadText(rc);
    const ProgramsEdit edit = AddToPrograms(old, label, target);
    index = edit.index;
    if (edit.text == old) {
      out << "  " << rc << " already lists it (entry " << index << " of programs:)\n";
    } else {
      const std::string backup = BackupPath(rc, file);
      if (!edit.updated || !fs::exists(backup, ec)) WriteText(backup, old, ModeOf(rc, 0644));
      WriteText(rc, edit.text, ModeOf(rc, 0644), true);
      out << "  " << (edit.updated ? "updated its entry in " : "added it to the programs: list of ")
          << rc << " (entry " << index << "); the file as it was is " << backup << "\n";
    }
  } else {
    WriteText(rc, MinimalXScreenSaverFile(label, target), 0644, true);
    out << "  made " << rc << " with it as entry 0 of programs:\n";
  }
  out << "To make it your screensaver, choose \"" << label
      << "\" in xscreensaver-settings (Mode: Only One Screen Saver),\n"
         "or set these two lines in "
      << rc << ":\n"
      << "  mode:\t\tone\n"
      << "  selected:\t" << index << "\n";
}

void UninstallUser(const std::string& name, const InstallPlaces& places, std::ostream& out) {
  const std::string file = NameToFile(name);
  const std::string target = UserHackDir(places) + "/" + file;
  const std::string rc = places.home + "/.xscreensaver", backup = BackupPath(rc, file);
  std::error_code ec;
  bool did = false;
  if (fs::exists(rc, ec)) {
    const std::string cur = ReadText(rc);
    if (const auto label = FindInPrograms(cur, target)) {
      did = true;
      std::optional<std::string> before;
      if (fs::exists(backup, ec)) before = ReadText(backup);
      if (before && !FindInPrograms(*before, target) &&
          AddToPrograms(*before, *label, target).text == cur) {
        WriteText(rc, *before, ModeOf(rc, 0644), true);
        fs::remove(backup, ec);
        out << "Restored " << rc << " as it was before the install\n";
      } else if (!before && cur == MinimalXScreenSaverFile(*label, target)) {
        fs::remove(rc, ec);
        out << "Removed " << rc << ", which the install had made\n";
      } else {
        WriteText(rc, *RemoveFromPrograms(cur, target), ModeOf(rc, 0644), true);
        out << "Removed its entry from the programs: list of " << rc << "\n";
      }
    }
  }
  if (fs::is_regular_file(target, ec)) {
    if (!fs::remove(target, ec))
      throw InstallError("cannot remove " + target + ": " + ec.message());
    out << "Removed " << target << "\n";
    did = true;
  }
  if (!did) throw InstallError(name + " is not installed (no " + target + ")");
}

void InstallSystem(const std::string& show, const InstallPlaces& places, std::ostream& out) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p), file = HackFileName(label);
  const std::string hacks = places.destDir + "/usr/libexec/xscreensaver";
  const std::string config = places.destDir + "/usr/share/xscreensaver/config";
  std::error_code ec;
  if (places.destDir.empty() && !fs::is_directory(hacks, ec))
    throw InstallError("XScreenSaver is not installed (" + hacks + " is missing)");
  for (const std::string& d : {hacks, config}) {
    fs::create_directories(d, ec);
    if (ec) throw InstallError("cannot make " + d + ": " + ec.message());
  }
  const std::string target = hacks + "/" + file, xml = config + "/" + file + ".xml";
  // Never replace one of the daemon's own hacks or descriptions.
  CheckReplace(target, p, places.force, true);
  if (fs::exists(xml, ec) && !IsOurXml(xml))
    throw InstallError(xml + " exists and was not made by saver-pack; not replaced");

  out << "Installing \"" << label << "\" for every user:\n";
  CopyScreensaver(show, target, places.player, out);
  out << "  copied " << show << " to " << target << "\n";
  WriteText(xml,
            HackConfigXml(file, label, p.strings.aboutText(), p.header.secondsPerItem,
                          p.header.effectSpeed),
            0644);
  out << "  wrote its settings description " << xml << "\n"
      << "Each user adds this line to the programs: list of ~/.xscreensaver (or runs\n"
         "saver-pack install for a copy of their own), then chooses it in xscreensaver-settings:\n"
      << ProgramsEntry(label, file) << " \\n\\\n";
}

void UninstallSystem(const std::string& name, const InstallPlaces& places, std::ostream& out) {
  const std::string file = NameToFile(name);
  const std::string target = places.destDir + "/usr/libexec/xscreensaver/" + file;
  const std::string xml = places.destDir + "/usr/share/xscreensaver/config/" + file + ".xml";
  std::error_code ec;
  const bool hasTarget = fs::exists(target, ec), hasXml = fs::exists(xml, ec);
  if (hasTarget && !HoldsPackage(target))
    throw InstallError(target + " is not a slideshow screensaver; not removed");
  if (hasXml && !IsOurXml(xml))
    throw InstallError(xml + " was not made by saver-pack; not removed");
  if (!hasTarget && !hasXml) throw InstallError(name + " is not installed (no " + target + ")");
  for (const std::string& f : {target, xml}) {
    if (!fs::exists(f, ec)) continue;
    if (!fs::remove(f, ec)) throw InstallError(WriteFailure(f, ec.value()));
    out << "Removed " << f << "\n";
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

UserInstall UserInstallOf(const std::string& show, const InstallPlaces& places) {
  const Package p = ReadPackageOrThrow(show, false);
  const std::string label = ShowLabel(show, p);
  return {label, UserHackDir(places) + "/" + HackFileName(label)};
}

std::string UserInstallPath(const std::string& name, const InstallPlaces& places) {
  return UserHackDir(places) + "/" + NameToFile(name);
}

}  // namespace saver
