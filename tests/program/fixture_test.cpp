// Runs every case folder under program/cases: the files of in/ are copied to
// a fresh folder, huva runs there with the arguments of `args` (one a line),
// and its stdout, exit status and every file of out/ must match exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;
using huva::testing::readFile;

namespace {

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HUVA_CASES_DIR)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> readArgs(const fs::path& file) {
  std::vector<std::string> args;
  if (!fs::exists(file)) return args;
  std::string text = readFile(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Shows control characters so that a difference in blanks or carriage returns is visible.
std::string visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n\n";
    else shown += c;
  }
  return shown;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, MatchesExpectedBytes) {
  const fs::path dir = fs::path(HUVA_CASES_DIR) / GetParam();
  huva::testing::TempDir work;
  if (fs::exists(dir / "in")) {
    for (const auto& entry : fs::directory_iterator(dir / "in")) {
      fs::copy(entry.path(), work.path() / entry.path().filename(), fs::copy_options::recursive);
    }
  }
  huva::testing::ProgramRun run = huva::testing::runHuvaIn(work.path(), readArgs(dir / "args"));

  EXPECT_EQ(std::stoi(readFile(dir / "status")), run.status);
  EXPECT_EQ(visible(readFile(dir / "stdout")), visible(run.output));
  if (fs::exists(dir / "out")) {
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
      fs::path produced = work.path() / entry.path().filename();
      ASSERT_TRUE(fs::exists(produced)) << produced.filename() << " was not written";
      EXPECT_EQ(readFile(entry.path()), readFile(produced)) << "in " << produced.filename();
    }
  }
  if (fs::exists(dir / "absent")) {
    for (const std::string& name : readArgs(dir / "absent")) {
      EXPECT_FALSE(fs::exists(work.path() / name)) << name << " should not exist";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
