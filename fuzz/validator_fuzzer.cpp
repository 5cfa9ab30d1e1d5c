// Fuzzes the validator against a plain model of its rules: the exact console
// text (start line, running labels, one message per faulty dot line, the
// verdict) and the verdict itself must match the model's for every file.
//
// The first byte's lowest bit is the /m setting, its next bits the number of
// threads and the size of the blocks the file is checked in; the rest is the
// file. The facts the validation learns of a passing file (the read limit,
// the dots, the strands, the last dot line, the digest of every line) must be
// the model's too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_file.h"
#include "input/line_digest.h"
#include "input/validator.h"
#include "reference_line_size.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

constexpr const char* FILE_NAME = "dots.huv";

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The model reads lines as fgets does with the limit `limit`, each line's
// text ending at its first NUL byte.
struct LineSplitter {
  std::string_view bytes;
  std::size_t limit;
  std::size_t at = 0;
  bool next(std::string_view& text) {
    if (at == bytes.size()) return false;
    std::size_t end = at;
    while (end < bytes.size() && end - at < limit - 1) {
      if (bytes[end++] == '\n') break;
    }
    text = bytes.substr(at, end - at);
    text = text.substr(0, text.find('\0'));
    at = end;
    return true;
  }
};

struct Model {
  explicit Model(bool multipleComposites) : multiple(multipleComposites) {}
  bool multiple;
  bool recorded = false;
  std::string previous[3];

  // The message for one dot line, or an empty text.
  std::string check(std::string_view t, bool afterBlank) {
    for (char c : t) {
      if (!isDigit(c) && !isWhite(c) && c != '-' && c != '.' && c != '+' && c != 'e' && c != 'E') {
        return "Invalid character(s) found on this line\n";
      }
    }
    std::string field[4];
    std::size_t p = 0;
    while (p < t.size() && isWhite(t[p])) ++p;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {  // the gap before this field
        while (p < t.size() && isWhite(t[p]) && t[p] != '\n') ++p;
        if (p == t.size() || t[p] == '\n') return "Insufficient number of values on this line\n";
      }
      while (p < t.size() && !isWhite(t[p])) field[i] += t[p++];
      if (p == t.size()) return "Insufficient number of values on this line\n";
    }
    while (p < t.size() && isWhite(t[p]) && t[p] != '\n') ++p;
    if (p == t.size() || t[p] == '\n') return "Insufficient number of values on this line\n";
    while (p < t.size() && !isWhite(t[p])) field[3] += t[p++];

    bool compare = !(multiple && afterBlank);
    bool same = compare && recorded && field[0] == previous[0] && field[1] == previous[1] &&
                field[2] == previous[2];
    for (int i = 0; i < 3; ++i) previous[i] = field[i];
    recorded = true;
    if (same) return "X, Y, and Z coordinates are the same as the previous line's\n";

    const char* names[4] = {"X", "Y", "Z", "radius"};
    // Each field is a mantissa and, from its first 'e' or 'E', an exponent
    // part; the counts are of the mantissa.
    for (int i = 0; i < 4; ++i) {
      std::size_t e = field[i].find_first_of("eE");
      std::string mantissa = field[i].substr(0, e);
      int points = 0, minus = 0, digits = 0;
      bool misplacedMinus = false, misplacedPlus = false;
      for (std::size_t k = 0; k < mantissa.size(); ++k) {
        points += mantissa[k] == '.';
        digits += isDigit(mantissa[k]);
        if (mantissa[k] == '-') {
          ++minus;
          misplacedMinus |= k != 0;
        }
        misplacedPlus |= mantissa[k] == '+' && k != 0;
      }
      bool malformedExponent = false;
      if (e != std::string::npos) {
        std::string exponent = field[i].substr(e + 1);
        std::size_t k = !exponent.empty() && (exponent[0] == '+' || exponent[0] == '-') ? 1 : 0;
        malformedExponent = k == exponent.size() || digits == 0;
        for (; k < exponent.size(); ++k) malformedExponent |= !isDigit(exponent[k]);
      }
      std::string name = names[i];
      if (points > 1) return "Too many decimal characters in " + name + " value\n";
      if (minus > 1) return "Too many minus signs in " + name + " value\n";
      if (misplacedMinus) return "Misplaced minus sign in " + name + " value\n";
      if (misplacedPlus) return "Misplaced plus sign in " + name + " value\n";
      if (malformedExponent) return "Malformed exponent in " + name + " value\n";
    }
    for (const std::string& f : field) {
      if (!(std::fabs(std::strtod(f.c_str(), nullptr)) < 1e150)) {
        return "Value out of range on this line\n";
      }
    }
    return {};
  }
};

// What the walk needs of a file, counted the plain way.
struct ModelFacts {
  long dots = 0;
  bool blankAfterFirstDot = false;
  std::vector<long> strands;  // the dots of each
  std::string lastDotLine;
  huva::LineDigest lines;
};

std::string modelConsole(std::string_view bytes, bool multiple, bool& passed, ModelFacts& facts) {
  std::string console = "\n     Testing input file: " + std::string(FILE_NAME) + "\nLine 0: ";
  Model model(multiple);
  LineSplitter lines{bytes, huva::fuzzing::referenceLineSize(bytes)};
  bool errors = false, afterBlank = false;
  long count = 0;
  std::string_view text;
  while (lines.next(text)) {
    facts.lines.take(text);
    std::size_t p = 0;
    while (p < text.size() && isWhite(text[p])) ++p;
    if (p == text.size()) {
      afterBlank = true;
      facts.blankAfterFirstDot |= facts.dots > 0;
      continue;
    }
    if (text[p] == ';') continue;
    if (facts.strands.empty() || afterBlank) facts.strands.push_back(0);
    ++facts.strands.back();
    ++facts.dots;
    facts.lastDotLine = text;
    std::string message = model.check(text, afterBlank);
    afterBlank = false;
    console += message;
    errors |= !message.empty();
    console += "\r   * Line " + std::to_string(++count) + ": ";
  }
  console += "\r" + std::string(31, ' ');
  passed = !errors;
  if (errors) {
    return console +
           "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";
  }
  return console + "\r     Input file passed error tests.";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const huva::fuzz::ScratchFolder folder;
  if (size < 1) return 0;
  const bool multiple = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  folder.writeFile(FILE_NAME, bytes);

  static constexpr int THREADS[4] = {1, 2, 3, 8};
  static constexpr std::size_t BLOCKS[8] = {1, 2, 7, 16, 64, 300, 4096, 128 * 1024};
  huva::ValidationChoices choices;
  choices.multipleComposites = multiple;
  choices.threads = THREADS[(data[0] >> 1) & 3];
  choices.blockSize = BLOCKS[(data[0] >> 3) & 7];

  huva::InputFile in;
  require(in.open((folder.path() / FILE_NAME).string()), "the file opens");
  huva::OutputStream console = huva::OutputStream::inMemory();
  huva::DotFileFacts facts;
  huva::Validation verdict = huva::validateDotFile(in, FILE_NAME, choices, console, facts);
  console.flush();

  bool passed = false;
  ModelFacts model;
  const std::string expected = modelConsole(bytes, multiple, passed, model);
  require(verdict != huva::Validation::READ_ERROR, "no read error on a plain file");
  require((verdict == huva::Validation::PASSED) == passed, "the model's verdict");
  require(console.contents() == expected, "the model's console text");
  if (!passed) return 0;
  long several = 0;
  for (long dots : model.strands) several += dots > 1;
  require(facts.lineSize == huva::fuzzing::referenceLineSize(bytes), "the read limit");
  require(facts.dotLines == model.dots, "the dot lines");
  require(facts.blankAfterFirstDot == model.blankAfterFirstDot, "a blank line after the first dot");
  require(facts.strands == static_cast<long>(model.strands.size()), "the strands");
  require(facts.strandsOfSeveral == several, "the strands of two dots or more");
  require(facts.firstStrandOfSeveral == (!model.strands.empty() && model.strands[0] > 1),
          "the first strand's dots");
  require(facts.lastDotLine == model.lastDotLine, "the last dot line");
  require(facts.lines.sameLines(model.lines), "the digest of every line");
  return 0;
}
