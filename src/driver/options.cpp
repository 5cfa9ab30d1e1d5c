#include "driver/options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "forms/povray_names.h"
#include "forms/registry.h"
#include "geometry/tessellation.h"
#include "input/converted_input.h"
#include "input/number_text.h"
#include "text/case_blind.h"

namespace huva {
namespace {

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
  return equalsInAnyCase(withoutPrefix(arg), word);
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

enum class Verdict { REJECTED, ACCEPTED, ACCEPTED_WITH_NEXT, HELP, VERSION };

// A value option: its letter and where its value goes.
struct ValueOption {
  char letter;
  void (*store)(Options&, std::string_view);
};

void storeOutput(Options& o, std::string_view v) { o.outputNameArg = std::string(v); }
void storeInput(Options& o, std::string_view v) { o.inputNameArg = std::string(v); }
void storeObject(Options& o, std::string_view v) { o.objectNameArg = std::string(v); }
void storeFudge(Options& o, std::string_view v) { o.scene.fudgePercent = fudgeConversion(v); }
void storeFineness(Options& o, std::string_view v) { o.finenessArg = std::string(v); }

// The fineness a text gives: digits only, a whole number from 3 to 256.
std::optional<int> finenessValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  if (text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value < MIN_SEGMENTS || value > MAX_SEGMENTS) return std::nullopt;
  return value;
}

// An output name that chooses a form by its ending: the mesh forms.
bool meshOutputNamed(const Options& options) {
  return options.outputNameArg && formForOutputName(*options.outputNameArg) != nullptr;
}

// The form the run will write, as far as the options tell: the one an
// output name's ending chooses, POV-Ray 3.7 under /w, or the last form switch.
const OutputForm& formAsked(const Options& options) {
  if (options.outputNameArg) {
    if (const OutputForm* named = formForOutputName(*options.outputNameArg)) return *named;
  }
  return options.scene.wholeScene ? *formWithLetter('u') : formNamed(options.scene.form);
}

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

// The switches tried after help, in their order.
constexpr SwitchOption LATER_SWITCH_OPTIONS[] = {
    {'w', [](SceneSettings& s) { s.wholeScene = true; }},
    {'e', [](SceneSettings& s) { s.strandColours = true; }},
    {'j', [](SceneSettings& s) { s.mergeGroups = true; }},
};

// Whether the last form switch was /`letter`.
bool chosenBy(const SceneSettings& s, char letter) {
  return s.form == formWithLetter(letter)->name;
}
bool isPovray37(const SceneSettings& s) { return chosenBy(s, 'u'); }

// A switch that chooses a text form (/u, /v, /x, or /w, which implies /u):
// a mesh output name excludes them all.
bool textFormAsked(const SceneSettings& s) { return s.wholeScene || s.form != FORM_POVRAY_LEGACY; }

// A refusal: its outcome, its console text and when it applies.
struct Refusal {
  ParseOutcome outcome;
  std::string_view text;
  bool (*applies)(const Options&);
};

// Checked after the last argument in this order; the first that applies wins.
constexpr Refusal REFUSALS[] = {
    {ParseOutcome::CLOSE_WITH_MULTIPLE, "\nSorry, you cannot combine the /m and /c parameters\n",
     [](const Options& o) { return o.scene.closeChain && o.scene.multipleComposites; }},
    {ParseOutcome::SPHERES_WITH_TUBES, "\nSorry, you cannot combine the /p and /t parameters\n",
     [](const Options& o) { return o.scene.spheresOnly && o.scene.connectorsOnly; }},
    {ParseOutcome::FUDGE_OUT_OF_RANGE, "\nSorry, the fudge factor is out of range\n",
     [](const Options& o) { return !(o.scene.fudgePercent < VALUE_LIMIT); }},
    {ParseOutcome::FINENESS_OUT_OF_RANGE,
     "\nSorry, the fineness (/r) must be a whole number from 3 to 256\n",
     [](const Options& o) { return o.finenessArg && !finenessValue(*o.finenessArg); }},
    {ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE,
     "\nSorry, the atom radius (/a) must be a number above 0 and below 1e150\n",
     [](const Options& o) { return !isAtomRadius(o.atomRadius); }},
    // Here the long options' values are set, in the order of the long
    // options' table, each refused as "\nSorry, --NAME must be VALUE-RULE\n",
    // so that the refusals below see only valid values.
    {ParseOutcome::LONG_OPTION_VALUE, {}, nullptr},
    // /w with the last form switch /v or /x: /w itself is no form switch.
    {ParseOutcome::SCENE_WITH_OTHER_FORM,
     "\nSorry, /w writes a POV-Ray 3.7 scene and cannot be combined with /v or /x\n",
     [](const Options& o) {
       return o.scene.wholeScene && (chosenBy(o.scene, 'v') || chosenBy(o.scene, 'x'));
     }},
    {ParseOutcome::MESH_WITH_TEXT_FORM,
     "\nSorry, a .glb, .ply, .stl or .html output is a mesh: /u, /v, /w and /x do not apply\n",
     [](const Options& o) { return meshOutputNamed(o) && textFormAsked(o.scene); }},
    {ParseOutcome::COLOURS_WITHOUT_FORM,
     "\nSorry, /e needs the /u or /w form, or a .glb, .ply or .html output\n",
     [](const Options& o) { return o.scene.strandColours && !formAsked(o).coloursStrands; }},
    {ParseOutcome::MERGE_WITHOUT_FORM, "\nSorry, /j needs the /u or /w form\n",
     [](const Options& o) {
       return o.scene.mergeGroups && !o.scene.wholeScene && !isPovray37(o.scene);
     }},
    {ParseOutcome::CLOSE_WITH_CONVERTED_INPUT,
     "\nSorry, /c cannot be used with PDB, mmCIF or SWC input\n",
     [](const Options& o) { return o.scene.closeChain && chosenInputKind(o) != InputKind::DOTS; }},
    // A form POV-Ray 3.7 reads declares the model under its name.
    {ParseOutcome::UNDECLARABLE_NAME,
     "\nSorry, the object name is not a name POV-Ray can declare\n",
     [](const Options& o) {
       return formAsked(o).povrayNames && o.objectNameArg &&
              !isPovrayDeclarableName(*o.objectNameArg);
     }},
};

// The long rule: `--NAME VALUE` or `--NAME=VALUE` for a long option that
// takes a value, `--NAME` for one that does not. Nothing when `arg` names no
// long option; REJECTED when it names one but gives no value it can take.
std::optional<Verdict> takeLongOption(std::string_view arg, const std::string* next,
                                      Options& options) {
  if (!arg.starts_with("--")) return std::nullopt;
  std::string_view rest = arg.substr(2);
  std::size_t equals = rest.find('=');
  const LongOption* option = findLongOption(rest.substr(0, equals));
  if (option == nullptr) return std::nullopt;
  if (equals != std::string_view::npos) {
    if (!option->takesValue) return Verdict::REJECTED;
    options.longValues[option->name] = std::string(rest.substr(equals + 1));
    return Verdict::ACCEPTED;
  }
  if (!option->takesValue) {
    options.longValues[option->name].clear();
    return Verdict::ACCEPTED;
  }
  if (next == nullptr) return Verdict::REJECTED;
  options.longValues[option->name] = *next;
  return Verdict::ACCEPTED_WITH_NEXT;
}

// Sets every given long option in the table's order; the first whose value
// does not fit is returned.
const LongOption* setLongOptions(Options& options) {
  for (const LongOption& option : longOptions()) {
    auto given = options.longValues.find(option.name);
    if (given != options.longValues.end() && !option.set(options, given->second)) return &option;
  }
  return nullptr;
}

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
  if (arg == "--version") return Verdict::VERSION;
  if (std::optional<Verdict> verdict = takeLongOption(arg, next, options)) return *verdict;
  for (const SwitchOption& option : LATER_SWITCH_OPTIONS) {
    if (isLetterFamily(arg, option.letter)) {
      option.set(scene);
      return Verdict::ACCEPTED;
    }
  }
  // The fineness, separate and attached (the atom radius's rules follow).
  if (next != nullptr && isLetterFamily(arg, 'r')) {
    storeFineness(options, *next);
    return Verdict::ACCEPTED_WITH_NEXT;
  }
  if (std::optional<std::string> value = attachedValue(arg, 'r')) {
    storeFineness(options, *value);
    return Verdict::ACCEPTED;
  }
  // The atom radius, separate and attached.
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
      case Verdict::VERSION:
        return ParseOutcome::VERSION;
      case Verdict::ACCEPTED_WITH_NEXT:
        ++i;
        break;
      case Verdict::ACCEPTED:
        break;
    }
  }
  for (const Refusal& refusal : REFUSALS) {
    if (refusal.applies == nullptr) {
      options.refusedLongOption = setLongOptions(options);
      if (options.refusedLongOption != nullptr) return refusal.outcome;
    } else if (refusal.applies(options)) {
      return refusal.outcome;
    }
  }
  if (options.scene.wholeScene) options.scene.form = formWithLetter('u')->name;
  if (options.finenessArg) options.scene.fineness = *finenessValue(*options.finenessArg);
  return ParseOutcome::ACCEPTED;
}

std::string_view refusalText(ParseOutcome outcome) {
  for (const Refusal& refusal : REFUSALS) {
    if (refusal.outcome == outcome) return refusal.text;
  }
  return {};
}

InputKind chosenInputKind(const Options& options) {
  if (options.inputKind) return *options.inputKind;
  return inputKindOf(options.inputNameArg.value_or(std::string(DEFAULT_INPUT_NAME)));
}

bool isAtomRadius(std::string_view text) {
  // No sign before the number; the rest as every reader takes a number.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  std::optional<double> value = readDecimal(text);
  return value && *value > 0.0 && *value < VALUE_LIMIT;
}

}  // namespace huva
