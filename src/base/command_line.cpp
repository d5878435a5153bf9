/*
 * Matches a program's arguments against the options it declared and keeps what was given. given_
 * runs parallel to options_, so one index finds an option and its result. Parse fills them and
 * leaves the reason in fault_ when it returns false; IsSet and Values then accept whichever of an
 * option's names the caller uses.
 */
#include "base/command_line.h"

#include <stdexcept>
#include <utility>

namespace saver {

CommandLine::CommandLine(std::vector<CommandOption> options, Unknown unknown, size_t maxPositional)
    : options_(std::move(options)),
      given_(options_.size()),
      unknown_(unknown),
      maxPositional_(maxPositional) {}

bool CommandLine::Parse(const std::vector<std::string>& args, size_t first) {
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool matched = false;
    for (size_t o = 0; o < options_.size() && !matched; ++o) {
      const CommandOption& opt = options_[o];
      for (std::string_view name : opt.names) {
        // With a name of --out, the argument --out=a.png gives a.png and --out= gives an empty
        // value, but --output=x does not match, as the character after the name is not the equals
        // sign.
        const bool joined = opt.joinedValue && name.starts_with("--") && a.size() > name.size() &&
                            a.compare(0, name.size(), name) == 0 && a[name.size()] == '=';
        if (a != name && !joined) continue;
        matched = true;
        given_[o].set = true;
        if (joined) {
          given_[o].values.push_back(a.substr(name.size() + 1));
        } else if (opt.takesValue) {
          if (i + 1 >= args.size()) {
            fault_ = a + " needs a value";
            return false;
          }
          // The next argument is taken as it is, even with a leading dash, and the loop does not
          // look at it again.
          given_[o].values.push_back(args[++i]);
        }
        break;
      }
    }
    // When unknown arguments are skipped, positional ones are passed over too and not collected.
    if (matched || unknown_ == Unknown::Skip) continue;
    // "-" and "" are no file names a program here takes.
    if (!a.empty() && a[0] != '-' && positional_.size() < maxPositional_) {
      positional_.push_back(a);
      continue;
    }
    fault_ = "unexpected argument " + a;
    return false;
  }
  return true;
}

size_t CommandLine::IndexOf(std::string_view name) const {
  for (size_t o = 0; o < options_.size(); ++o)
    for (std::string_view n : options_[o].names)
      if (n == name) return o;
  // A name the program never declared is a slip in the program itself.
  throw std::logic_error("no option " + std::string(name));
}

bool CommandLine::IsSet(std::string_view name) const { return given_[IndexOf(name)].set; }

const std::vector<std::string>& CommandLine::Values(std::string_view name) const {
  return given_[IndexOf(name)].values;
}

std::string_view SaverVersion() { return SAVER_VERSION; }

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + std::string(SaverVersion()) + "\n";
}

}  // namespace saver
