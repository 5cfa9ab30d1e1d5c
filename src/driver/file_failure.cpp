/*
 * Reports file trouble as single lines on standard error, kept apart from the console stream. File
 * names and failure reasons pass through appendPrintable, while the fixed wording is appended as
 * it stands.
 */
#include "driver/file_failure.h"

#include <optional>

#include "input/lookalike.h"
#include "input/printable_text.h"

namespace huva {
namespace {

void tellOnStandardError(OutputStream& console, const std::string& line) {
  console.flush();
  OutputStream error(2);
  error.write(line);
  error.flush();
}

}  // namespace

void tellFileFailure(OutputStream& console, std::string_view doing, const std::string& name,
                     std::string_view reason) {
  std::string line = "huva: cannot ";
  line += doing;
  line += " '";
  appendPrintable(line, name);
  line += "': ";
  appendPrintable(line, reason);
  line += "\n";
  tellOnStandardError(console, line);
}

void tellInputFailure(OutputStream& console, std::string_view doing, const InputFile& input) {
  // An empty failure text means that there is nothing to tell.
  if (!input.failure().empty()) tellFileFailure(console, doing, input.name(), input.failure());
}

void tellLookalike(OutputStream& console, InputFile& input) {
  std::string_view head;
  // The rewind makes the first block readable again after earlier reads. If the rewind fails or no
  // block comes, the hint is simply left out.
  if (!input.rewind() || input.readBlock(head) != ReadStatus::OK) return;
  std::optional<Lookalike> like = lookalikeOf(head);
  if (!like) return;
  std::string line = "huva: '";
  appendPrintable(line, input.name());
  line += "' looks like ";
  line += like->what;
  line += ": read it with --kind ";
  line += like->kind;
  line += ", or name it ";
  line += like->ending;
  line += "\n";
  tellOnStandardError(console, line);
}

}  // namespace huva
