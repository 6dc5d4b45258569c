#include "cli/command_line.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace rodpump {
namespace {

// A set of modes, one bit each.
using Modes = unsigned;
constexpr Modes only(Mode mode) { return 1u << static_cast<unsigned>(mode); }

// The problem with an argument, or nothing when it is fine.
using Problem = std::optional<std::string>;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Problem setMode(CommandLine& command, std::string_view mode) {
  if (mode == "rp11l") {
    command.foSkrLimit = strictFoSkrLimit;
  } else if (mode == "extended") {
    command.foSkrLimit = extendedFoSkrLimit;
  } else {
    return "unknown mode " + quoted(mode) + " (rp11l or extended)";
  }
  return std::nullopt;
}

Problem setWave(CommandLine& command, std::string_view) {
  command.wave.enabled = true;
  return std::nullopt;
}

Problem setMetric(CommandLine& command, std::string_view) {
  command.units = UnitSystem::metric;
  return std::nullopt;
}

constexpr std::string_view cardsHint = "a folder that exists";

Problem setCards(CommandLine& command, std::string_view folder) {
  if (folder.empty()) return "option \"--cards\" needs a value: " + std::string(cardsHint);
  command.wave.cardDirectory = folder;
  return std::nullopt;
}

constexpr std::string_view unitFileHint = "a CSV file in the columns of rodpump --units";

Problem setUnitFile(CommandLine& command, std::string_view file) {
  if (file.empty()) return "option \"--unit-file\" needs a value: " + std::string(unitFileHint);
  command.unitFile = file;
  return std::nullopt;
}

// An option either chooses the mode of the run (and takes no value) or is a
// setting of the modes it goes with.
struct Option {
  std::string_view name;       // the long form, "--name"
  char letter;                 // the short form "-x"; 0 for none
  Mode chooses;                // the mode it chooses; interactive for a setting
  std::string_view valueHint;  // a setting's values, for messages; empty when it takes none
  Modes goesWith;              // the modes a setting applies to
  Problem (*set)(CommandLine&, std::string_view value);
  std::string_view needs = {};  // another setting that must be given with this one
  Modes needsIn = ~Modes{0};    // the modes in which `needs` holds
};

constexpr Option options[] = {
    {"--help", 'h', Mode::help, {}, 0, nullptr},
    {"--version", 'V', Mode::version, {}, 0, nullptr},
    {"--batch", 0, Mode::batch, {}, 0, nullptr},
    {"--design", 0, Mode::design, {}, 0, nullptr},
    {"--units", 0, Mode::units, {}, 0, nullptr},
    {"--diagnose", 0, Mode::diagnose, {}, 0, nullptr},
    {"--mode", 0, Mode::interactive, "rp11l or extended", only(Mode::batch) | only(Mode::design),
     setMode},
    {"--wave", 0, Mode::interactive, {}, only(Mode::batch) | only(Mode::design), setWave},
    {"--metric",
     0,
     Mode::interactive,
     {},
     only(Mode::batch) | only(Mode::design) | only(Mode::diagnose),
     setMetric},
    // Batch mode and the design search draw the wave model's cards; a
    // diagnosis always has its own.
    {"--cards", 0, Mode::interactive, cardsHint,
     only(Mode::batch) | only(Mode::design) | only(Mode::diagnose), setCards, "--wave",
     only(Mode::batch) | only(Mode::design)},
    // Batch mode drives a unit with the wave model only.
    {"--unit-file", 0, Mode::interactive, unitFileHint,
     only(Mode::batch) | only(Mode::design) | only(Mode::diagnose) | only(Mode::units), setUnitFile,
     "--wave", only(Mode::batch)},
};

// The modes that read a FILE named after the options.
constexpr Modes fileGoesWith = only(Mode::batch) | only(Mode::design) | only(Mode::diagnose);

// "--batch", "--batch or --other" or "--a, --b or --c": the options that
// choose these modes.
std::string optionsChoosing(Modes modes) {
  std::vector<std::string_view> chosen;
  for (const Option& option : options)
    if (option.chooses != Mode::interactive && (modes & only(option.chooses)))
      chosen.push_back(option.name);
  std::string names;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0) names += i + 1 == chosen.size() ? " or " : ", ";
    names += chosen[i];
  }
  return names;
}

const Option* findOption(std::string_view name) {
  for (const Option& option : options) {
    if (name == option.name) return &option;
    if (option.letter != 0 && name.size() == 2 && name[0] == '-' && name[1] == option.letter)
      return &option;
  }
  return nullptr;
}

// An option of the command line and how it was typed ("-h" or "--help").
struct GivenOption {
  const Option* option;
  std::string_view typed;
};

Problem readArguments(std::span<const std::string_view> arguments, CommandLine& command) {
  std::vector<GivenOption> given;
  std::optional<std::string_view> file;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      if (file) return "unexpected argument " + quoted(argument) + " (one FILE only)";
      file = argument;
      continue;
    }
    // "--name=value" carries its value; "-x" never does.
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const Option* option = findOption(name);
    if (option == nullptr) return "unknown option " + quoted(name);
    if (std::any_of(given.begin(), given.end(),
                    [&](const GivenOption& earlier) { return earlier.option == option; }))
      return "option " + quoted(name) + " given twice";
    given.push_back({option, name});
    if (option->valueHint.empty()) {
      if (value) return "option " + quoted(name) + " takes no value";
    } else if (!value) {
      if (i + 1 == arguments.size())
        return "option " + quoted(name) + " needs a value: " + std::string(option->valueHint);
      value = arguments[++i];
    }
    if (option->chooses == Mode::interactive) {
      if (Problem problem = option->set(command, value.value_or(""))) return problem;
      continue;
    }
    // One request per run: a second one, even a valid one, is a mistake.
    if (command.mode != Mode::interactive)
      return "options " + quoted(command.modeOption) + " and " + quoted(name) +
             " cannot be combined";
    command.mode = option->chooses;
    command.modeOption = name;
  }
  for (const GivenOption& setting : given) {
    const Option& option = *setting.option;
    if (option.chooses == Mode::interactive && !(option.goesWith & only(command.mode)))
      return "option " + quoted(setting.typed) + " goes with " + optionsChoosing(option.goesWith) +
             " only";
  }
  for (const GivenOption& setting : given) {
    const std::string_view needed = setting.option->needs;
    if (needed.empty() || !(setting.option->needsIn & only(command.mode))) continue;
    if (std::none_of(given.begin(), given.end(),
                     [&](const GivenOption& other) { return other.option->name == needed; }))
      return "option " + quoted(setting.typed) + " needs " + std::string(needed);
  }
  if (file) {
    if (!(fileGoesWith & only(command.mode))) return "unexpected argument " + quoted(*file);
    command.file = *file;
  }
  // Standard input holds one file or the other.
  if (command.unitFile == "-" && command.file == "-" && (fileGoesWith & only(command.mode)))
    return "option \"--unit-file\" reads standard input, which FILE (missing or \"-\") "
           "reads too: name one of them";
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, UsageError> readCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command;
  if (Problem problem = readArguments(arguments, command)) return UsageError{std::move(*problem)};
  return command;
}

std::string usageErrorLine(const UsageError& error) {
  return "rodpump: " + error.problem + "; see rodpump --help\n";
}

}  // namespace rodpump
