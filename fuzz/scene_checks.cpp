/*
 * Searches scene text for the spellings of nan and inf, then walks it to check how numbers are
 * written. One helper decides where a number starts and another finds where its digits end. The
 * first fault ends the check, with a description quoting up to 80 characters around it.
 */
#include "scene_checks.h"

namespace huva::fuzz {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A number starts at a digit, or at a '-' or '.' before a digit, that is not
// part of a name such as Connector_1 or transx1.
bool startsNumber(std::string_view text, std::size_t at) {
  if (at > 0 && (isWordCharacter(text[at - 1]) || text[at - 1] == '.' || text[at - 1] == '-')) {
    return false;
  }
  char c = text[at];
  if (isDigit(c)) return true;
  return (c == '-' || c == '.') && at + 1 < text.size() && isDigit(text[at + 1]);
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

std::string describe(std::string_view body, std::size_t at, std::string_view fault) {
  std::size_t from = at > 40 ? at - 40 : 0;
  return std::string(fault) + " near: [" + std::string(body.substr(from, 80)) + "]";
}

}  // namespace

std::string findNumberFault(std::string_view body, int precision) {
  for (std::string_view word : {"nan", "inf", "NAN", "INF"}) {
    std::size_t at = body.find(word);
    if (at != std::string_view::npos) return describe(body, at, std::string(word) + " written");
  }
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (!startsNumber(body, at)) continue;
    std::size_t p = body[at] == '-' ? at + 1 : at;
    std::size_t intEnd = skipDigits(body, p);
    // Text such as .5 or -.5 counts as a start but has no digit here, so it is reported.
    if (intEnd == p) return describe(body, at, "number without a leading digit");
    std::size_t end = intEnd;
    int decimals = 0;
    if (end < body.size() && body[end] == '.') {
      end = skipDigits(body, end + 1);
      // For -1.50 at the start, intEnd is 2 and end is 5, giving 5 - 2 - 1 = 2 decimals.
      decimals = static_cast<int>(end - intEnd - 1);
      // A bare "1." has zero decimals, so the count below would let it pass.
      if (precision == 0) return describe(body, at, "decimal point at precision 0");
    }
    if (decimals != precision) return describe(body, at, "wrong number of decimals");
    // This also catches exponents: 1.50e3 stops at the e.
    if (end < body.size() && (isWordCharacter(body[end]) || body[end] == '.')) {
      return describe(body, at, "number run into other text");
    }
    at = end;
  }
  return {};
}

}  // namespace huva::fuzz
