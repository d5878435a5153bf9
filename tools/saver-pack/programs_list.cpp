/*
 * Finds, adds, replaces and removes entries in the programs list of an XScreenSaver preferences
 * file, held as one string. Each operation runs ParsePrograms, which notes where the entries lie
 * as offsets into that string, and FindEntry, which picks one by its command word. Edits then
 * splice the string at these offsets, so text outside the edited place keeps its bytes. Offsets
 * hold only for the string that was parsed, so a changed string has to be parsed again before the
 * next edit.
 */
#include "programs_list.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "install_files.h"

namespace saver {
namespace {

// A physical line: [begin, contentEnd) is the text, [contentEnd, end) its ending.
struct Line {
  size_t begin, contentEnd, end;
};

// "a\r\nb" gives {0,1,3} and {3,4,4}: a last line without a newline has end equal to contentEnd,
// which later code uses to recognise it. Empty input gives no lines, and a final newline adds no
// empty one.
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
  // Backslashes pair up as escapes, so two at the end are a literal backslash and three are that
  // plus a continuation.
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
  // The comparison may reach past contentEnd, but a line ending cannot match a letter of the key.
  if (s.compare(i, kKey.size(), kKey) != 0) return false;
  i += kKey.size();
  while (i < l.contentEnd && IsBlank(s[i])) ++i;
  if (i >= l.contentEnd || s[i] != ':') return false;
  valueStart = i + 1;
  return true;
}

// Both line indices are inclusive; they are equal when the resource fits on one line.
struct Block {
  size_t header = 0, last = 0;  // line indices
  size_t valueStart = 0;
};

// `text` is the entry without line breaks and continuation backslashes, its other escapes left as
// written. A span in the file can therefore be longer than the text.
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
    // Takes the last line that begins at or before the offset. Needs at least one line, which any
    // parsed entry guarantees.
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](size_t o, const Line& l) { return o < l.begin; });
    return size_t(it - lines.begin()) - 1;
  }
};

Programs ParsePrograms(const std::string& s) {
  Programs p;
  p.lines = SplitLines(s);
  for (size_t i = 0; i < p.lines.size();) {
    // Continued lines are skipped as a group, so a "programs:" inside another resource's value is
    // not taken for the key.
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
  // Closes the current entry. Stretches with nothing but blanks are dropped, so doubled or
  // trailing separators make no entries and do not shift the indices.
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
    // Taking both characters keeps an escaped backslash followed by n from being read as a
    // separator.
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
  // For example, - GL: "Maze" maze --root gives the name Maze and the program maze.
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
  // A visual counts only if its colon comes before any blank or quote; otherwise p stays put and
  // the word is left for the command.
  size_t q = p;
  while (q < t.size() && t[q] != ':' && t[q] != '"' && !IsBlank(t[q])) ++q;
  if (q < t.size() && t[q] == ':') {
    p = q + 1;
    skip();
  }
  if (p < t.size() && t[p] == '"') {
    // An unclosed quote takes the rest of the entry, leaving the program empty.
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

// New lines copy the ending of their neighbour, so a file with \r\n keeps it; a last line without
// an ending falls back to \n.
std::string LineEnding(const std::string& s, const Line& l) {
  return l.end > l.contentEnd ? s.substr(l.contentEnd, l.end - l.contentEnd) : "\n";
}

}  // namespace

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
    // The entry's line ends in a continuation, and the empty line after it closes the list, so
    // text added later is not joined to it.
    r.text += std::string(kProgramsHeader) + "\n" + entry + " \\n\\\n\n";
    r.index = 0;
    return r;
  }
  if (const int i = FindEntry(p, program); i >= 0) {
    const Entry& e = p.entries[size_t(i)];
    // The old indentation and separator lie outside first..last and stay, hence the new entry goes
    // in without its two leading blanks. A "-" in front of the old entry is replaced with it.
    r.text = file.substr(0, e.first) + entry.substr(2) + file.substr(e.last + 1);
    r.index = i;
    r.updated = true;
    return r;
  }
  r.index = int(p.entries.size());
  const bool hasEntries = !p.entries.empty();
  const size_t li = hasEntries ? p.LineOf(p.entries.back().last) : p.block->header;
  const Line& l = p.lines[li];
  // True if the new entry needs no separator before it: the list is empty, or the last entry's
  // "\n" stands on the same line as its end.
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
    // With one unseparated entry, "programs: maze --root" gains " \n\" and our entry follows on
    // the next line, ending in "\n" without a backslash. A file that had no final newline still
    // has none.
    r.text = file.substr(0, l.contentEnd) + more + eol + entry + " \\n" +
             (l.end > l.contentEnd ? eol : "") + file.substr(l.end);
  }
  return r;
}

std::optional<std::string> FindInPrograms(const std::string& file, const std::string& program) {
  const Programs p = ParsePrograms(file);
  const int i = FindEntry(p, program);
  if (i < 0) return std::nullopt;
  // An entry without a name gives an empty string, which keeps it distinct from a missing entry.
  return ParseEntry(p.entries[size_t(i)].text).name.value_or("");
}

std::optional<std::string> RemoveFromPrograms(const std::string& file, const std::string& program) {
  std::string s = file;
  bool found = false;
  // Duplicates go one per pass. Each pass erases at least one character and parses anew, because
  // the erase shifts all later offsets.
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
    // Whole lines may go only if they hold nothing but this entry, its separator and blanks. The
    // header line is never among them, since it carries the key.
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
      // Without this the previous line's backslash would pull the text after the list into it. The
      // offsets of `prev` are still good, as the erased range lies behind them.
      s.erase(prev.contentEnd - 1, 1);
      // The removed line was the file's last and had no newline, so the line before it gives up
      // its own.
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

}  // namespace saver
