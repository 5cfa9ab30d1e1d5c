#include "driver/options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "forms/registry.h"
#include "input/converted_input.h"
#include "input/number_text.h"

namespace huva {
namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Drops one leading '/' or '-', which every family allows.
std::string_view withoutPrefix(std::string_view arg) {
  if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) arg.remove_prefix(1);
  return arg;
}

// "/s", "/S", "-s", "-S", "s", "S" for the letter s.
bool isLetterFamily(std::string_view arg, char letter) {
  std::string_view rest = withoutPrefix(arg);
  return rest.size() == 1 && lowerCase(rest[0]) == letter;
}

// The letters of `word` in either case after an optional '/' or '-'; the
// characters of `word` that are not letters must match exactly.
bool isWordFamily(std::string_view arg, std::string_view word) {
  std::string_view rest = withoutPrefix(arg);
  if (rest.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lowerCase(rest[i]) != word[i]) return false;
  }
  return true;
}

bool isPrecisionFamily(std::string_view arg) {
  std::string_view number = withoutPrefix(arg);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "10";
}

bool isQuietFamily(std::string_view arg) { return arg == "/^" || arg == "-^" || arg == "^"; }

bool isHelpRequest(std::string_view arg) {
  return isLetterFamily(arg, 'h') || arg == "/?" || arg == "-?" || arg == "?" || arg == "--help";
}

bool isSeparator(char c) { return c == '/' || c == '-' || c == ' '; }

// The attached form of a value option: after any '/', '-' and blanks, the
// option's letter in either case, then the value up to the next '/', '-',
// blank or the end. Only the first letter after the skipped characters counts.
std::optional<std::string> attachedValue(std::string_view arg, char letter) {
  std::size_t at = 0;
  while (at < arg.size() && isSeparator(arg[at])) ++at;
  if (at == arg.size() || lowerCase(arg[at]) != letter) return std::nullopt;
  std::size_t start = ++at;
  while (at < arg.size() && !isSeparator(arg[at])) ++at;
  return std::string(arg.substr(start, at - start));
}

double fudgeConversion(std::string_view text) { return std::fabs(parseLeadingDouble(text)); }

int precisionValue(std::string_view arg) {
  std::string number(withoutPrefix(arg));
  return std::abs(std::atoi(number.c_str()));
}

enum class Verdict { REJECTED, ACCEPTED, ACCEPTED_WITH_NEXT, HELP };

// A value option: its letter and where its value goes.
struct ValueOption {
  char letter;
  void (*store)(Options&, std::string_view);
};

void storeOutput(Options& o, std::string_view v) { o.outputNameArg = std::string(v); }
void storeInput(Options& o, std::string_view v) { o.inputNameArg = std::string(v); }
void storeObject(Options& o, std::string_view v) { o.objectNameArg = std::string(v); }
void storeFudge(Options& o, std::string_view v) { o.scene.fudgePercent = fudgeConversion(v); }

constexpr ValueOption VALUE_OPTIONS[] = {
    {'o', storeOutput}, {'i', storeInput}, {'n', storeObject}, {'f', storeFudge}};

// A switch option: the letter of its family and what it sets.
struct SwitchOption {
  char letter;
  void (*set)(SceneSettings&);
};

constexpr SwitchOption SWITCH_OPTIONS[] = {
    {'s', [](SceneSettings& s) { s.optimizedSpheres = true; }},
    {'d', [](SceneSettings& s) { s.noDeclarations = true; }},
    {'c', [](SceneSettings& s) { s.closeChain = true; }},
    {'m', [](SceneSettings& s) { s.multipleComposites = true; }},
    {'k', [](SceneSettings&) {}},  // accepted and ignored
    {'p', [](SceneSettings& s) { s.spheresOnly = true; }},
    {'t', [](SceneSettings& s) { s.connectorsOnly = true; }},
    {'b', [](SceneSettings& s) { s.boundingSummary = true; }},
};

// Tries the rules on one argument in their order; `next` is the following
// argument, if there is one.
Verdict applyRules(std::string_view arg, const std::string* next, Options& options) {
  SceneSettings& scene = options.scene;
  if (isWordFamily(arg, "c1")) {
    scene.cylindersOnly = true;
    return Verdict::ACCEPTED;
  }
  if (isWordFamily(arg, "sc")) {
    scene.pretextureTransforms = true;
    return Verdict::ACCEPTED;
  }
  for (const SwitchOption& option : SWITCH_OPTIONS) {
    if (isLetterFamily(arg, option.letter)) {
      option.set(scene);
      return Verdict::ACCEPTED;
    }
  }
  // The switches of the output forms; a later one replaces an earlier one.
  for (const OutputForm& form : outputForms()) {
    if (form.letter != '\0' && isLetterFamily(arg, form.letter)) {
      scene.form = form.name;
      return Verdict::ACCEPTED;
    }
  }
  if (isPrecisionFamily(arg)) {
    scene.precision = precisionValue(arg);
    return Verdict::ACCEPTED;
  }
  for (const ValueOption& option : VALUE_OPTIONS) {
    if (next != nullptr && isLetterFamily(arg, option.letter)) {
      option.store(options, *next);
      return Verdict::ACCEPTED_WITH_NEXT;
    }
    if (std::optional<std::string> value = attachedValue(arg, option.letter)) {
      option.store(options, *value);
      return Verdict::ACCEPTED;
    }
  }
  if (isQuietFamily(arg)) {
    scene.quiet = true;
    return Verdict::ACCEPTED;
  }
  if (isHelpRequest(arg)) return Verdict::HELP;
  // The rules of --version, /w, /e, /j and /r stand here, in this order,
  // before those of /a.
  if (next != nullptr && isLetterFamily(arg, 'a')) {
    options.atomRadius = *next;
    return Verdict::ACCEPTED_WITH_NEXT;
  }
  if (std::optional<std::string> value = attachedValue(arg, 'a')) {
    options.atomRadius = *value;
    return Verdict::ACCEPTED;
  }
  return Verdict::REJECTED;
}

}  // namespace

ParseOutcome parseOptions(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
    switch (applyRules(args[i], next, options)) {
      case Verdict::REJECTED:
        return ParseOutcome::UNKNOWN_ARGUMENT;
      case Verdict::HELP:
        return ParseOutcome::HELP;
      case Verdict::ACCEPTED_WITH_NEXT:
        ++i;
        break;
      case Verdict::ACCEPTED:
        break;
    }
  }
  const SceneSettings& scene = options.scene;
  if (scene.closeChain && scene.multipleComposites) return ParseOutcome::CLOSE_WITH_MULTIPLE;
  if (scene.spheresOnly && scene.connectorsOnly) return ParseOutcome::SPHERES_WITH_TUBES;
  if (!(scene.fudgePercent < VALUE_LIMIT)) return ParseOutcome::FUDGE_OUT_OF_RANGE;
  // The fineness (/r) is checked here, before the atom radius.
  if (!isAtomRadius(options.atomRadius)) return ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE;
  // The combinations of /w, /e, /j and of a mesh output are checked here.
  if (scene.closeChain && options.inputNameArg &&
      inputKindOf(*options.inputNameArg) != InputKind::DOTS) {
    return ParseOutcome::CLOSE_WITH_CONVERTED_INPUT;
  }
  return ParseOutcome::ACCEPTED;
}

bool isAtomRadius(std::string_view text) {
  // No sign before the number; the rest as every reader takes a number.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  std::optional<double> value = readDecimal(text);
  return value && *value > 0.0 && *value < VALUE_LIMIT;
}

}  // namespace huva
