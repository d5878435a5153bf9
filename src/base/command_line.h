// The options of our programs' command lines, read one way for all of them:
// left to right, an option by one of its spellings, its value the next
// argument whatever it holds (or after "=" where the option allows it).
// What is not an option is a positional argument; a program that shares
// its command line with others' conventions (the player's Windows switches
// and daemon options) skips what it does not know instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace saver {

struct CommandOption {
  // Every spelling, dashes included: {"-o", "--output"}. Any of them names
  // the option for IsSet and Values.
  std::vector<std::string_view> names;
  bool takesValue = false;
  // "--name=value" too, for the spellings that begin with "--".
  bool joinedValue = false;
};

class CommandLine {
 public:
  enum class Unknown {
    Fault,  // an argument that is no option, or one positional too many, ends the reading
    Skip,   // the program reads those itself
  };

  CommandLine(std::vector<CommandOption> options, Unknown unknown, size_t maxPositional = 0);

  // Reads args (without the program name) from `first` on. False at the
  // first fault, which Fault() words; what came before it stays read. An
  // option without its value counts as given, with no value.
  bool Parse(const std::vector<std::string>& args, size_t first = 0);

  bool IsSet(std::string_view name) const;
  // Each value given, in order.
  const std::vector<std::string>& Values(std::string_view name) const;
  const std::vector<std::string>& Positional() const { return positional_; }
  const std::string& Fault() const { return fault_; }

 private:
  struct Given {
    bool set = false;
    std::vector<std::string> values;
  };
  size_t IndexOf(std::string_view name) const;

  std::vector<CommandOption> options_;
  std::vector<Given> given_;
  Unknown unknown_;
  size_t maxPositional_;
  std::vector<std::string> positional_;
  std::string fault_;
};

// The project's version, as CMake has it ("1.0.0").
std::string_view SaverVersion();
// The line --version prints: "<program> <version>".
std::string VersionLine(std::string_view program);

}  // namespace saver
