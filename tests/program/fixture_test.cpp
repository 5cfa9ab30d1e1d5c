// Runs every case folder under program/cases. A case folder holds
//   why      one line: what the case guards, shown when it fails
//   args     the arguments, one a line (none when missing)
//   in/      files copied to a fresh folder, where huva runs
//   status   the exit status
//   stdout   everything huva writes to standard output
//   out/     files huva must leave in the folder, byte for byte
//   absent   names, one a line, that must not exist after the run
// Inputs too large to keep in the tree are made here (see generatedInputs).
//
// HUVA_UPDATE_FIXTURES=1 (or `cmake --build build --target update-fixtures`)
// rewrites status, stdout and the files of out/ from the built program, so that
// a deliberate change of the program's text is one reviewed diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;
using huva::testing::readFile;
using huva::testing::writeFile;

namespace {

struct GeneratedInput {
  const char* caseName;
  const char* fileName;
  std::function<std::string()> bytes;
};

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// Dot files of lines far longer than any buffer the reader starts with.
const std::vector<GeneratedInput>& generatedInputs() {
  static const std::vector<GeneratedInput> inputs = {
      {"input_line_beyond_16_bits", "HUVA.HUV",
       [] {
         // 136033 bytes: a line of 70009 and one of 66011 bytes, both beyond 65535.
         return "1 2 3 0.5" + repeated(' ', 70000) + "\n" + "0." + repeated('0', 66000) +
                "1 2 3 0.5\n" + "4 5 6 0.5 \n";
       }},
      {"long_lines_crlf_no_final_line_feed", "HUVA.HUV",
       [] {
         // 240033 bytes: 100000 leading blanks, a Z of 50000 leading zeros, a
         // comment of 90002 bytes, CR LF line ends, a blank line, and a last
         // line without a line feed.
         return repeated(' ', 100000) + "1.5 -2 " + repeated('0', 50000) + "3 0.5\r\n" + "; " +
                repeated('c', 90000) + "\r\n" + "   \r\n" + "4 -2 3 0.5";
       }},
  };
  return inputs;
}

bool updating() {
  const char* value = std::getenv("HUVA_UPDATE_FIXTURES");
  return value != nullptr && std::string(value) == "1";
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HUVA_CASES_DIR)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> readLines(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) return lines;
  std::string text = readFile(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Shows control characters so that a difference in blanks or carriage returns is visible.
std::string visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n\n";
    else
      shown += c;
  }
  return shown;
}

// Writes `bytes` to the expected file `path` unless it holds them already.
void rewrite(const fs::path& path, const std::string& bytes) {
  if (fs::exists(path) && readFile(path) == bytes) return;
  writeFile(path, bytes);
  std::cout << "rewrote " << fs::relative(path, HUVA_CASES_DIR).string() << "\n";
}

class Fixture : public ::testing::TestWithParam<std::string> {};

// Runs the case `name` in a fresh folder, with `leading` before its
// arguments, and compares everything it leaves with the case's files.
void checkCase(const std::string& name, const std::vector<std::string>& leading) {
  const fs::path dir = fs::path(HUVA_CASES_DIR) / name;
  const std::vector<std::string> why = readLines(dir / "why");
  ASSERT_TRUE(why.size() == 1 && !why[0].empty())
      << name << "/why must say in one line what the case guards";
  SCOPED_TRACE("case " + name + ": " + why[0]);

  huva::testing::TempDir work;
  if (fs::exists(dir / "in")) {
    for (const auto& entry : fs::directory_iterator(dir / "in")) {
      fs::copy(entry.path(), work.path() / entry.path().filename(), fs::copy_options::recursive);
    }
  }
  for (const GeneratedInput& input : generatedInputs()) {
    if (name != input.caseName) continue;
    ASSERT_FALSE(fs::exists(dir / "in" / input.fileName))
        << input.fileName << " is made by the test; the case folder keeps no copy";
    writeFile(work.path() / input.fileName, input.bytes());
  }
  std::vector<std::string> args = leading;
  for (std::string& arg : readLines(dir / "args")) args.push_back(std::move(arg));
  huva::testing::ProgramRun run = huva::testing::runHuvaIn(work.path(), args);

  if (updating()) {
    rewrite(dir / "status", std::to_string(run.status) + "\n");
    rewrite(dir / "stdout", run.output);
  } else {
    EXPECT_EQ(std::stoi(readFile(dir / "status")), run.status);
    EXPECT_EQ(visible(readFile(dir / "stdout")), visible(run.output));
  }
  if (fs::exists(dir / "out")) {
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
      fs::path produced = work.path() / entry.path().filename();
      ASSERT_TRUE(fs::exists(produced)) << produced.filename() << " was not written";
      if (updating()) {
        rewrite(entry.path(), readFile(produced));
      } else {
        EXPECT_EQ(readFile(entry.path()), readFile(produced)) << "in " << produced.filename();
      }
    }
  }
  for (const std::string& absent : readLines(dir / "absent")) {
    EXPECT_FALSE(fs::exists(work.path() / absent)) << absent << " should not exist";
  }
}

TEST_P(Fixture, MatchesExpectedBytes) { checkCase(GetParam(), {}); }

// The scene, the console, the status and the files left are the same on one
// thread and on several, more threads than blocks in flight included (the
// run above takes the default, the usable cores up to 8).
TEST_P(Fixture, SameOnEveryThreadCount) {
  if (updating()) GTEST_SKIP() << "the expected files are written by MatchesExpectedBytes";
  for (const char* threads : {"1", "2", "3", "8", "64"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    checkCase(GetParam(), {"--threads", threads});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(caseNames()), [](const auto& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
});

TEST(GeneratedInputs, EachBelongsToACase) {
  for (const GeneratedInput& input : generatedInputs()) {
    EXPECT_TRUE(fs::is_directory(fs::path(HUVA_CASES_DIR) / input.caseName)) << input.caseName;
  }
}

}  // namespace
