// Fuzzes the reading of a dot file against the C library it must match: the
// line reader against fgets with the same limit, the longest-line
// measurement against a count done byte by byte, and the text-to-double
// conversions, of a whole text and of a dot line's first field, against
// strtod (for texts strtod reads the same way).
//
// The rest of the file, after gzip's two magic bytes, is also read as a
// gzip stream: whatever it holds, every pass ends at the same end or fault
// and hands out the same bytes.
//
// The first byte chooses the line limit; the rest is the file.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_lengths.h"
#include "input/input_file.h"
#include "input/number_text.h"
#include "reference_line_size.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

constexpr const char* FILE_NAME = "lines.txt";

void compareLineReads(const std::string& path, std::size_t limit) {
  huva::InputFile ours;
  require(ours.open(path), "the file opens");
  std::FILE* theirs = std::fopen(path.c_str(), "r");
  require(theirs != nullptr, "fopen opens the file");
  std::vector<char> buffer(limit);
  for (;;) {
    std::string_view text;
    huva::ReadStatus status = ours.readLine(limit, text);
    char* line = std::fgets(buffer.data(), static_cast<int>(limit), theirs);
    require(status != huva::ReadStatus::ERROR, "no read error on a plain file");
    require((status == huva::ReadStatus::OK) == (line != nullptr), "a line where fgets has one");
    if (line == nullptr) break;
    require(text == std::string_view(line), "the same line text as fgets");
  }
  std::fclose(theirs);
}

void compareMeasurement(const std::string& path, std::string_view bytes) {
  huva::InputFile in;
  require(in.open(path), "the file opens");
  std::optional<std::size_t> measured = huva::measureLongestLine(in);
  require(measured && *measured == huva::fuzzing::referenceLineSize(bytes),
          "the longest line plus 2");
  std::string_view first;
  if (in.readLine(*measured, first) == huva::ReadStatus::OK) {
    require(bytes.substr(0, first.size()) == first, "measuring leaves the file rewound");
  }
}

// strtod also reads hexadecimal numbers and the words inf and nan, which a
// dot file's numbers never are.
bool strtodReadsTheSameWay(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos) return true;
  if (text[at] == '+' || text[at] == '-') ++at;
  if (at < text.size() && std::strchr("iInN", text[at]) != nullptr) return false;
  return !(text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0);
}

void compareNumberText(std::string_view bytes) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  if (!strtodReadsTheSameWay(text)) return;
  double expected = std::strtod(text.c_str(), nullptr);
  double parsed = huva::parseLeadingDouble(text);
  require(std::memcmp(&expected, &parsed, sizeof expected) == 0, "the same double as strtod");
}

// The reader's one-pass conversion of a dot line's field, which handles the
// usual plain and exponent forms itself, against strtod on the field's text.
void compareFieldConversion(std::string_view bytes) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos) return;
  std::size_t end = text.find_first_of(" \t\n\v\f\r", at);
  std::string field = text.substr(at, end == std::string::npos ? end : end - at);
  if (!strtodReadsTheSameWay(field)) return;
  double expected = std::strtod(field.c_str(), nullptr);
  double converted = 0;
  std::size_t fieldEnd = huva::convertField(text, at, converted);
  require(fieldEnd == at + field.size(), "the field ends at the next white space");
  require(std::memcmp(&expected, &converted, sizeof expected) == 0,
          "the same double as strtod for a field");
}

// All the bytes one pass over `in` hands out, and how it ended.
huva::ReadStatus readPass(huva::InputFile& in, std::string& out) {
  out.clear();
  std::string_view block;
  huva::ReadStatus status;
  while ((status = in.readBlock(block)) == huva::ReadStatus::OK) out.append(block);
  return status;
}

void compareGzipPasses(const huva::fuzz::ScratchFolder& folder, std::string_view bytes) {
  std::string packed = "\x1f\x8b";
  packed.append(bytes);
  folder.writeFile("lines.gz", packed);
  huva::InputFile in;
  require(in.open((folder.path() / "lines.gz").string()), "the gzip file opens");
  if (in.prepare() != huva::InputFile::Preparation::READY) return;  // no zlib in this build
  std::string first, second;
  huva::ReadStatus firstEnd = readPass(in, first);
  require(firstEnd != huva::ReadStatus::ERROR || !in.failure().empty(), "a fault says why");
  require(in.rewind(), "the gzip file rewinds");
  huva::ReadStatus secondEnd = readPass(in, second);
  require(firstEnd == secondEnd, "every pass ends alike");
  require(first == second, "every pass reads the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const huva::fuzz::ScratchFolder folder;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = (folder.path() / FILE_NAME).string();
  folder.writeFile(FILE_NAME, bytes);

  // Limits from 2 (one character a read) up past the longest line.
  const std::size_t limit = 2 + data[0] % (huva::fuzzing::referenceLineSize(bytes) + 1);
  compareLineReads(path, limit);
  compareMeasurement(path, bytes);
  compareNumberText(bytes);
  compareFieldConversion(bytes);
  compareGzipPasses(folder, bytes);
  return 0;
}
