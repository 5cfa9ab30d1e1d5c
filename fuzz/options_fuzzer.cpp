// Fuzzes the option parser against a plain model of its rules, written
// spelling by spelling: for every list of arguments (separated by NUL bytes)
// the outcome and every setting and name must be the model's.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "forms/povray_names.h"
#include "input/number_text.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

// "/s", "/S", "-s", "-S", "s", "S" for the letter s.
std::set<std::string> letterSpellings(char letter) {
  std::set<std::string> spellings;
  // Subtracting 'a' and adding 'A' gives the capital only when the argument is a lower-case
  // letter, which is what model passes.
  for (char c : {letter, static_cast<char>(letter - 'a' + 'A')}) {
    for (std::string prefix : {"/", "-", ""}) spellings.insert(prefix + c);
  }
  return spellings;
}

// Spells a word in each mix of cases with each prefix. Only letters from 'a' to 'z' gain a
// capital, so "c1" gives 2 words and 6 spellings, and "sc" gives 4 words and 12 spellings.
std::set<std::string> wordSpellings(std::string_view upperCaseOptions) {
  // The single empty word is the seed that the loop lengthens; starting from an empty set, there
  // would be nothing to extend and no spelling would come out.
  std::set<std::string> words = {""};
  for (char c : upperCaseOptions) {
    std::set<std::string> longer;
    for (const std::string& w : words) {
      longer.insert(w + c);
      if (c >= 'a' && c <= 'z') longer.insert(w + static_cast<char>(c - 'a' + 'A'));
    }
    words = longer;
  }
  std::set<std::string> spellings;
  for (const std::string& w : words) {
    for (std::string prefix : {"/", "-", ""}) spellings.insert(prefix + w);
  }
  return spellings;
}

bool isSeparator(char c) { return c == '/' || c == '-' || c == ' '; }

// Finds a value written in the same argument as its letter: skips leading separators, needs the
// letter in either case, then reads up to the next separator. "/oa-b" gives "a", "out.pov" gives
// "ut.pov" for 'o', and "/o" gives an empty value, which differs from no value at all.
std::optional<std::string> attached(const std::string& arg, char letter) {
  std::size_t at = 0;
  while (at < arg.size() && isSeparator(arg[at])) ++at;
  // The first test covers an empty argument and one made of separators alone, where arg[at] holds
  // no letter to compare.
  if (at == arg.size() || (arg[at] != letter && arg[at] != letter - 'a' + 'A')) return {};
  std::size_t end = ++at;
  while (end < arg.size() && !isSeparator(arg[end])) ++end;
  return arg.substr(at, end - at);
}

// A name POV-Ray 3.7 can declare, spelled out: a letter or '_', then
// letters, digits and '_', fewer than 256 characters; the reserved words are
// POV-Ray's own list.
bool declarable(const std::string& name) {
  // The longest accepted name has 255 characters. HuvaSavedVersion is refused although its
  // characters are all allowed.
  if (name.empty() || name.size() >= 256 || name == "HuvaSavedVersion") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // A digit passes everywhere but in first place: "a1" is accepted, "1a" is refused at i == 0.
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return !huva::isPovrayReservedWord(name);
}

// What the model expects of one command line. The initial values stand for options that were not
// given, so compare also checks the parser's defaults.
struct ModelResult {
  huva::ParseOutcome outcome = huva::ParseOutcome::ACCEPTED;
  huva::SceneSettings s;
  // An unset optional means the option was absent; an empty string means it was given with an
  // empty value.
  std::optional<std::string> input, output, object, fineness;
  std::string atomRadius = "1.0";
  // Values are kept as text until all arguments are read. A repeated option overwrites the earlier
  // value, so only the last one is checked.
  std::map<std::string, std::string> longValues;
  std::vector<std::string> atoms = {"CA", "P"}, chains;
  // Zero can only mean that --model was not given, because firstRefusedLong refuses a given value
  // of zero.
  std::int64_t model = 0;
  std::optional<huva::InputKind> kind;
  std::string refusedLong;  // the name of the refused long option
};

// A fineness text: digits only, their number from 3 to 256.
bool goodFineness(const std::string& text) {
  // Empty text needs its own test, since the search for a character that is not a digit finds none
  // in it.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string::npos) return false;  // all zeros
  // Leading zeros do not count towards the length: "000256" leaves "256" and passes, while "1000"
  // is refused here. At most three digits reach std::stoi, so it cannot overflow.
  if (text.size() - first > 3) return false;
  const int value = std::stoi(text.substr(first));
  return value >= 3 && value <= 256;
}

// A name ending in .glb or .ply, in any case: the meshes that colour strands.
bool colouredMeshName(const std::string& name) {
  // Without this test the unsigned subtraction below would wrap round for a name shorter than four
  // characters.
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  // std::tolower needs a value that fits unsigned char or EOF, so a plain char that may be
  // negative is cast first.
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".glb" || ending == ".ply";
}

// A name ending in .glb, .ply or .stl, in any case.
bool meshName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".glb" || ending == ".ply" || ending == ".stl";
}

// A number written as /a takes it, character by character: digits with at
// most one point and at least one digit, then an optional exponent.
bool isModelUnsignedDecimal(const std::string& text) {
  // The count covers digits on both sides of the point, so "5." and ".5" pass and "." does not.
  std::size_t at = 0, digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // An exponent letter must be followed by a digit, with or without a sign between them: "1e+"
    // is refused.
    if (at == start) return false;
  }
  return at == text.size();
}

// An atom radius: such a number above 0 and below 1e150.
bool isModelAtomRadius(const std::string& text) {
  // The whole text has to be checked first, because parseLeadingDouble is used here only for the
  // value and the form must be settled before it.
  if (!isModelUnsignedDecimal(text)) return false;
  double value = huva::parseLeadingDouble(text);
  return value > 0 && value < 1e150;
}

// A list of names separated by commas, each of printable ASCII other than
// the blank and the comma, none empty.
std::optional<std::vector<std::string>> modelCommaList(const std::string& v) {
  // The last item is the one being built. "CA,P" gives two items; "CA,,P" is refused at the second
  // comma, and "CA," and an empty text by the check after the loop.
  std::vector<std::string> items(1);
  for (char c : v) {
    if (c == ',') {
      if (items.back().empty()) return std::nullopt;
      items.emplace_back();
    } else if (c > ' ' && c <= '~') {
      items.back() += c;
    } else {
      return std::nullopt;
    }
  }
  if (items.back().empty()) return std::nullopt;
  return items;
}

// The long options' values, checked in their table's order: --atoms and
// --chains lists of names, --model a whole number from 1 in digits, --kind
// one of its words, --scale a finite number above 0, --min-radius a finite
// one.
std::string firstRefusedLong(const std::map<std::string, std::string>& values,
                             std::optional<huva::InputKind>& kind, huva::DotSizes& sizes,
                             ModelResult& r) {
  // This order, not the order on the command line, decides which option is named when several are
  // bad: with --scale=0 and then --atoms=, the answer is "atoms". An empty result means none was
  // refused. Accepted values are stored along the way.
  for (const char* name : {"atoms", "chains", "model", "kind", "scale", "min-radius"}) {
    auto given = values.find(name);
    if (given == values.end()) continue;
    const std::string& v = given->second;
    if (given->first == "atoms" || given->first == "chains") {
      std::optional<std::vector<std::string>> list = modelCommaList(v);
      if (!list) return name;
      (given->first == "atoms" ? r.atoms : r.chains) = *list;
      continue;
    }
    if (given->first == "model") {
      if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return name;
      const std::size_t first = v.find_first_not_of('0');
      if (first == std::string::npos) return name;
      const std::string digits = v.substr(first);
      // With leading zeros gone, two texts of 19 digits compare as strings just as they do as
      // numbers. The bound is the largest 64-bit signed value, so std::stoll cannot overflow.
      if (digits.size() > 19 || (digits.size() == 19 && digits > "9223372036854775807"))
        return name;
      r.model = std::stoll(digits);
      continue;
    }
    // The words are compared exactly, so "PDB" in capitals is refused.
    if (given->first == "kind") {
      if (v == "dots")
        kind = huva::InputKind::DOTS;
      else if (v == "pdb")
        kind = huva::InputKind::PDB;
      else if (v == "mmcif")
        kind = huva::InputKind::MMCIF;
      else if (v == "swc")
        kind = huva::InputKind::SWC;
      else
        return name;
      continue;
    }
    if (!isModelUnsignedDecimal(v)) return name;
    double value = huva::parseLeadingDouble(v);
    // The form check sets no limit on the exponent, so "1e999" gets past it and the range has to
    // be judged on the value.
    if (!std::isfinite(value)) return name;
    if (given->first == "scale") {
      // Zero is refused for --scale but accepted for --min-radius. Neither can be negative, as the
      // form allows no leading sign.
      if (!(value > 0)) return name;
      sizes.scale = value;
      sizes.scaled = true;
    } else {
      sizes.minRadius = value;
      sizes.raised = true;
    }
  }
  return "";
}

// Only the name is folded to lower case, so the ending must be passed in lower case.
bool endsWithInAnyCase(const std::string& name, const std::string& end) {
  if (name.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = name[name.size() - end.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != end[i]) return false;
  }
  return true;
}

bool isConvertedInputName(std::string name) {
  // One .gz ending is taken off before the kind is judged: "a.pdb.gz" counts as PDB, "a.pdb.gz.gz"
  // does not.
  if (endsWithInAnyCase(name, ".gz")) name.resize(name.size() - 3);
  for (const char* end : {".pdb", ".ent", ".cif", ".mmcif", ".swc"}) {
    if (endsWithInAnyCase(name, end)) return true;
  }
  return false;
}

// Reads the arguments from left to right, each taken by the first test that matches, then checks
// the combination of settings. The order of the tests is part of the rules: whole spellings come
// before attached values, which would otherwise claim any argument that starts with their letter.
ModelResult model(const std::vector<std::string>& args) {
  ModelResult r;
  r.s.precision = huva::PRECISION_UNSET;
  const std::set<std::string> c1 = wordSpellings("c1"), sc = wordSpellings("sc");
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option letter standing last has no next argument to take; it falls to the attached form
    // and gets an empty value.
    const bool last = i + 1 == args.size();
    auto is = [&](char letter) { return letterSpellings(letter).count(a) == 1; };
    if (c1.count(a)) {
      r.s.cylindersOnly = true;
      continue;
    }
    if (sc.count(a)) {
      r.s.pretextureTransforms = true;
      continue;
    }
    if (is('s')) {
      r.s.optimizedSpheres = true;
      continue;
    }
    if (is('d')) {
      r.s.noDeclarations = true;
      continue;
    }
    if (is('c')) {
      r.s.closeChain = true;
      continue;
    }
    if (is('m')) {
      r.s.multipleComposites = true;
      continue;
    }
    // This option is accepted and changes no setting.
    if (is('k')) continue;
    if (is('p')) {
      r.s.spheresOnly = true;
      continue;
    }
    if (is('t')) {
      r.s.connectorsOnly = true;
      continue;
    }
    if (is('v')) {
      // The form options overwrite one another, so the last of /v, /x and /u on the command line
      // counts.
      r.s.form = "vivid";
      continue;
    }
    if (is('x')) {
      r.s.form = "polyray";
      continue;
    }
    if (is('b')) {
      r.s.boundingSummary = true;
      continue;
    }
    bool precision = false;
    // Numbers are matched as text, so "/10" is a precision while "/05" and "11" are not.
    for (int n = 0; n <= 10 && !precision; ++n) {
      std::string digits = std::to_string(n);
      if (a == "/" + digits || a == "-" + digits || a == digits) {
        r.s.precision = n;
        precision = true;
      }
    }
    if (precision) continue;
    bool taken = false;
    for (char letter : {'o', 'i', 'n', 'f'}) {
      std::optional<std::string> value;
      if (!last && is(letter)) {
        // The next argument is taken whatever it looks like: "/o" followed by "/s" names the
        // output "/s" and does not set optimizedSpheres.
        value = args[++i];
      } else {
        value = attached(a, letter);
      }
      if (!value) continue;
      if (letter == 'o') r.output = value;
      if (letter == 'i') r.input = value;
      if (letter == 'n') r.object = value;
      // The sign is dropped, so only the size of the number matters to the range check after the
      // loop.
      if (letter == 'f') r.s.fudgePercent = std::fabs(huva::parseLeadingDouble(*value));
      taken = true;
      break;
    }
    if (taken) continue;
    if (a == "/^" || a == "-^" || a == "^") {
      r.s.quiet = true;
      continue;
    }
    if (is('u')) {
      r.s.form = "povray37";
      continue;
    }
    if (is('h') || a == "/?" || a == "-?" || a == "?" || a == "--help") {
      // Help and the version end the parse at once, so later arguments are not read and the
      // combination checks do not run.
      r.outcome = huva::ParseOutcome::HELP;
      return r;
    }
    if (a == "--version") {
      r.outcome = huva::ParseOutcome::VERSION;
      return r;
    }
    if (a.rfind("--", 0) == 0) {
      const std::size_t equals = a.find('=');
      // Without '=' the count stays npos and takes the rest of the argument. In "--kind=pdb" the
      // '=' is at 6, so 4 characters are taken after the dashes.
      const std::string name = a.substr(2, equals == std::string::npos ? equals : equals - 2);
      if (name == "atoms" || name == "chains" || name == "model" || name == "kind" ||
          name == "scale" || name == "min-radius") {
        if (equals != std::string::npos) {
          r.longValues[name] = a.substr(equals + 1);
          continue;
        }
        if (last) {
          r.outcome = huva::ParseOutcome::UNKNOWN_ARGUMENT;
          return r;
        }
        r.longValues[name] = args[++i];
        continue;
      }
    }
    if (is('w')) {
      r.s.wholeScene = true;
      continue;
    }
    if (is('e')) {
      r.s.strandColours = true;
      continue;
    }
    if (is('j')) {
      r.s.mergeGroups = true;
      continue;
    }
    if (!last && is('r')) {
      r.fineness = args[++i];
      continue;
    }
    // Attached /r and /a are tried only after the long options. Otherwise "--atoms=CA" would be
    // read as /a with the value "toms=CA".
    if (std::optional<std::string> value = attached(a, 'r')) {
      r.fineness = value;
      continue;
    }
    if (!last && is('a')) {
      r.atomRadius = args[++i];
      continue;
    }
    if (std::optional<std::string> value = attached(a, 'a')) {
      r.atomRadius = *value;
      continue;
    }
    r.outcome = huva::ParseOutcome::UNKNOWN_ARGUMENT;
    return r;
  }
  // Only the first refusal in this chain is reported, so a command line with several faults must
  // meet these checks in the same order as in the parser.
  if (r.s.closeChain && r.s.multipleComposites) {
    r.outcome = huva::ParseOutcome::CLOSE_WITH_MULTIPLE;
  } else if (r.s.spheresOnly && r.s.connectorsOnly) {
    r.outcome = huva::ParseOutcome::SPHERES_WITH_TUBES;
  } else if (!(r.s.fudgePercent < 1e150)) {
    // The comparison is negated so that NaN is refused too; a plain test for 1e150 or more would
    // let it through.
    r.outcome = huva::ParseOutcome::FUDGE_OUT_OF_RANGE;
  } else if (r.fineness && !goodFineness(*r.fineness)) {
    r.outcome = huva::ParseOutcome::FINENESS_OUT_OF_RANGE;
  } else if (!isModelAtomRadius(r.atomRadius)) {
    r.outcome = huva::ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE;
  } else if (!(r.refusedLong = firstRefusedLong(r.longValues, r.kind, r.s.sizes, r)).empty()) {
    // This call also fills in r.kind, which the /c check further down reads, so it has to stay
    // ahead of that check.
    r.outcome = huva::ParseOutcome::LONG_OPTION_VALUE;
  } else if (r.s.wholeScene && (r.s.form == "vivid" || r.s.form == "polyray")) {
    r.outcome = huva::ParseOutcome::SCENE_WITH_OTHER_FORM;
  } else if (r.output && meshName(*r.output) && (r.s.form != "povray" || r.s.wholeScene)) {
    r.outcome = huva::ParseOutcome::MESH_WITH_TEXT_FORM;
  } else if (r.s.strandColours && !r.s.wholeScene && r.s.form != "povray37" &&
             !(r.output && colouredMeshName(*r.output))) {
    r.outcome = huva::ParseOutcome::COLOURS_WITHOUT_FORM;
  } else if (r.s.mergeGroups && !r.s.wholeScene && r.s.form != "povray37") {
    r.outcome = huva::ParseOutcome::MERGE_WITHOUT_FORM;
  } else if (r.s.closeChain && (r.kind ? *r.kind != huva::InputKind::DOTS
                                       : isConvertedInputName(r.input.value_or("HUVA.HUV")))) {
    // A given --kind outweighs the name's ending. Without either, the default HUVA.HUV is not a
    // converted input, so /c is allowed.
    r.outcome = huva::ParseOutcome::CLOSE_WITH_CONVERTED_INPUT;
  } else if ((r.s.wholeScene || r.s.form == "povray37") && r.object && !declarable(*r.object)) {
    r.outcome = huva::ParseOutcome::UNDECLARABLE_NAME;
  } else if (r.s.wholeScene) {
    r.s.form = "povray37";  // /w implies /u
  }
  // goodFineness has passed the text by now, so std::stoi cannot throw. After a refusal the
  // default fineness stays, and compare expects the same of the parser.
  if (r.outcome == huva::ParseOutcome::ACCEPTED && r.fineness)
    r.s.fineness = std::stoi(*r.fineness);
  return r;
}

void compare(const ModelResult& m, const huva::Options& o) {
  const huva::SceneSettings& s = o.scene;
  require(s.optimizedSpheres == m.s.optimizedSpheres, "/s");
  require(s.noDeclarations == m.s.noDeclarations, "/d");
  require(s.closeChain == m.s.closeChain, "/c");
  require(s.multipleComposites == m.s.multipleComposites, "/m");
  require(s.spheresOnly == m.s.spheresOnly, "/p");
  require(s.connectorsOnly == m.s.connectorsOnly, "/t");
  require(s.boundingSummary == m.s.boundingSummary, "/b");
  require(s.cylindersOnly == m.s.cylindersOnly, "/c1");
  require(s.pretextureTransforms == m.s.pretextureTransforms, "/sc");
  require(s.quiet == m.s.quiet, "/^");
  require(s.wholeScene == m.s.wholeScene, "/w");
  require(s.strandColours == m.s.strandColours, "/e");
  require(s.mergeGroups == m.s.mergeGroups, "/j");
  require(s.form == m.s.form, "the output form");
  require(s.precision == m.s.precision, "the precision");
  // NaN is unequal to itself, so two NaN factors need a test of their own to count as a match.
  require(s.fudgePercent == m.s.fudgePercent ||
              (std::isnan(s.fudgePercent) && std::isnan(m.s.fudgePercent)),
          "the fudge factor");
  require(o.inputNameArg == m.input, "the input name");
  require(o.outputNameArg == m.output, "the output name");
  require(o.objectNameArg == m.object, "the object name");
  require(o.finenessArg == m.fineness, "the fineness text");
  require(s.fineness == m.s.fineness, "the fineness");
  require(o.atomRadius == m.atomRadius, "the atom radius");
  if (m.outcome == huva::ParseOutcome::LONG_OPTION_VALUE) {
    // The pointer is tested first because the name is read through it.
    require(o.refusedLongOption != nullptr && o.refusedLongOption->name == m.refusedLong,
            "the refused long option");
  }
  // The settings above are compared after a refusal as well; the values of the long options below
  // only after an accepted parse.
  if (m.outcome != huva::ParseOutcome::ACCEPTED) return;
  require(o.inputKind == m.kind, "--kind");
  require(o.trace.atoms == m.atoms && o.trace.chains == m.chains, "--atoms and --chains");
  require(o.trace.model == m.model, "--model");
  require(s.sizes.scaled == m.s.sizes.scaled && s.sizes.scale == m.s.sizes.scale, "--scale");
  require(s.sizes.raised == m.s.sizes.raised && s.sizes.minRadius == m.s.sizes.minRadius,
          "--min-radius");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // Two NUL bytes in a row give an empty argument between them, but a NUL at the very end adds
  // none. Input beyond 32 arguments is ignored.
  while (!rest.empty() && args.size() < 32) {
    std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    // The end of the text is handled apart because npos + 1 wraps to 0, and the same argument
    // would be read again.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  huva::Options options;
  huva::ParseOutcome outcome = huva::parseOptions(args, options);
  ModelResult expected = model(args);
  require(outcome == expected.outcome, "the parse outcome");
  // Settings are only used after an accepted parse; help and an unknown
  // argument end the parse where they stand.
  compare(expected, options);
  return 0;
}
