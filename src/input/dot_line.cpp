#include "input/dot_line.h"

#include "input/number_text.h"

namespace huva {
namespace {

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isWhiteSpace(text[at])) ++at;
  return at;
}

std::string_view takeField(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && !isWhiteSpace(text[at])) ++at;
  return text.substr(start, at - start);
}

}  // namespace

LineKind classifyLine(std::string_view text) {
  std::size_t at = skipWhiteSpace(text, 0);
  if (at == text.size()) return LineKind::BLANK;
  return text[at] == ';' ? LineKind::COMMENT : LineKind::DOT;
}

DotFields splitDotLine(std::string_view text) {
  DotFields fields;
  std::size_t at = skipWhiteSpace(text, 0);
  fields.x = takeField(text, at);
  at = skipWhiteSpace(text, at);
  fields.y = takeField(text, at);
  at = skipWhiteSpace(text, at);
  fields.z = takeField(text, at);
  at = skipWhiteSpace(text, at);
  fields.radius = takeField(text, at);
  return fields;
}

LineKind parseDotLine(std::string_view text, DotPoint& dot) {
  LineKind kind = classifyLine(text);
  if (kind != LineKind::DOT) return kind;
  std::size_t at = 0;
  for (double* value : {&dot.x, &dot.y, &dot.z, &dot.radius}) {
    at = convertField(text, skipWhiteSpace(text, at), *value);
  }
  return LineKind::DOT;
}

}  // namespace huva
