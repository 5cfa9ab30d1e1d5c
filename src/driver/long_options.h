#pragma once

#include <span>
#include <string>
#include <string_view>

namespace huva {

struct Options;

// An option spelt `--NAME VALUE` or `--NAME=VALUE` (`--NAME` alone when it
// takes no value). The command line keeps each one's last text; after the
// last argument the table is read in its order and each given option's text
// is set into the options, or refused: "\nSorry, --NAME must be RULE\n".
// Adding an option is adding a row to the table in long_options.cpp.
struct LongOption {
  std::string_view name;  // after the two '-', in lower case; never starting with o, i, n or f
  bool takesValue;
  std::string_view rule;  // what the value must be, as the refusal says it
  // Reads `value` into `options`; false when it does not fit the rule.
  bool (*set)(Options& options, std::string_view value);
  std::string_view help;  // its line after the usage screen on /h
};

// Every long option, in the order their values are checked.
std::span<const LongOption> longOptions();

// The long option called `name`, or nullptr.
const LongOption* findLongOption(std::string_view name);

// "\nSorry, --NAME must be RULE\n": the refusal of a value that does not fit.
std::string longOptionRefusal(const LongOption& option);

}  // namespace huva
