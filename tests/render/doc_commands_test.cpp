// The documents' commands run as they are shown: every `sh` block of
// README.md and docs/, and the man page's EXAMPLES, is run by bash in a
// scratch copy of the examples with the built huva on PATH and as
// build/huva, and every line must succeed. The lines that build, test or
// benchmark the tree itself cannot run inside its own test; each of them
// must be one CI runs (.ci/run, or the README's Quick start, which CI and
// QuickStart.FirstCommandGivesASceneThatRenders run).
//
// The man page also names every option the help lists after the usage
// screen, so an option added to the help cannot be left out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client_run.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

const fs::path SOURCE_DIR = HUVA_SOURCE_DIR;

struct DocBlock {
  std::string document;  // relative to the source folder
  int line = 0;          // the line of the block's first command
  bool inExamples = false;  // run in the examples folder (the man page's)
  std::vector<std::string> lines;
};

// Shown in the test's name as the document and line.
void PrintTo(const DocBlock& block, std::ostream* out) {
  *out << block.document << ", line " << block.line;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The man page's roff text as a reader sees it: font changes dropped, the
// escaped minus and backslash plain.
std::string plainRoff(std::string text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '-' || next == '\\') {
        plain += next;
        ++i;
        continue;
      }
      if (next == 'f' && i + 2 < text.size()) {
        i += 2;
        continue;
      }
      if (next == '(' && i + 3 < text.size()) {  // a named character such as \(en
        plain += '-';
        i += 3;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

// Every `sh` block of the Markdown documents, and the man page's EXAMPLES.
std::vector<DocBlock> documentedBlocks() {
  std::vector<fs::path> documents{SOURCE_DIR / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE_DIR / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  std::sort(documents.begin() + 1, documents.end());

  std::vector<DocBlock> blocks;
  for (const fs::path& document : documents) {
    const std::vector<std::string> lines = linesOf(readFile(document));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] != "```sh") continue;
      DocBlock block{fs::relative(document, SOURCE_DIR).string(), static_cast<int>(i + 2), false,
                     {}};
      while (++i < lines.size() && lines[i] != "```") block.lines.push_back(lines[i]);
      blocks.push_back(block);
    }
  }

  const std::vector<std::string> man = linesOf(readFile(SOURCE_DIR / "man/huva.1"));
  auto at = std::find(man.begin(), man.end(), ".SH EXAMPLES");
  at = std::find(at, man.end(), ".nf");
  DocBlock examples{"man/huva.1", static_cast<int>(at - man.begin() + 2), true, {}};
  while (at != man.end() && ++at != man.end() && *at != ".fi") {
    examples.lines.push_back(plainRoff(*at));
  }
  blocks.push_back(examples);
  return blocks;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// A line that builds, tests or benchmarks the tree itself.
bool buildsTheTree(const std::string& line) {
  for (const char* start : {"cmake ", "ctest ", "scripts/", "bench/", "fuzz/"}) {
    if (startsWith(line, start)) return true;
  }
  return false;
}

// The lines of the README's Quick start block.
std::vector<std::string> quickStart() {
  const std::string readme = readFile(SOURCE_DIR / "README.md");
  const std::size_t block = readme.find("```sh\n", readme.find("## Quick start"));
  const std::size_t start = block + 6;
  return linesOf(readme.substr(start, readme.find("```", start) - start));
}

// Whether CI runs the build line `line` as it stands: a line of .ci/run, the
// end of a Quick start command, the install (tests/install) or a benchmark
// (run by hand, never by a test).
bool ciRuns(const std::string& line) {
  if (startsWith(line, "bench/") || line == "cmake --install build") return true;
  for (const std::string& ci : linesOf(readFile(SOURCE_DIR / ".ci/run"))) {
    if (ci == line) return true;
  }
  for (const std::string& command : quickStart()) {
    if (command.size() >= line.size() &&
        command.compare(command.size() - line.size(), line.size(), line) == 0) {
      return true;
    }
  }
  return false;
}

bool isQuickStart(const DocBlock& block) {
  return block.document == "README.md" && block.lines == quickStart();
}

class DocCommands : public ::testing::TestWithParam<DocBlock> {};

TEST_P(DocCommands, RunAsShown) {
  const DocBlock& block = GetParam();
  if (isQuickStart(block)) GTEST_SKIP() << "run by CI and by QuickStart.*";

  TempDir dir;
  fs::copy(HUVA_EXAMPLES_DIR, dir.path() / "examples", fs::copy_options::recursive);
  fs::create_directories(dir.path() / "build");
  fs::create_directories(dir.path() / "bin");
  fs::create_symlink(HUVA_BINARY, dir.path() / "build/huva");
  fs::create_symlink(HUVA_BINARY, dir.path() / "bin/huva");

  std::string script = "set -e -o pipefail\nexport PATH=\"" + (dir.path() / "bin").string() +
                       ":$PATH\"\n";
  if (block.inExamples) script += "cd examples\n";
  int run = 0;
  for (const std::string& line : block.lines) {
    if (buildsTheTree(line)) {
      EXPECT_TRUE(ciRuns(line)) << block.document << ": \"" << line
                                << "\" builds or tests the tree, but CI does not run it";
      continue;
    }
    script += line + "\n";
    ++run;
  }
  if (run == 0) return;
  writeFile(dir.path() / "commands.sh", script);
  ClientRun ran = runClientIn(dir.path(), "bash", {"commands.sh"}, true);
  ASSERT_TRUE(ran.started) << "bash could not be run";
  EXPECT_EQ(0, ran.status) << block.document << ", line " << block.line << ":\n"
                           << script << "\n"
                           << lastLines(ran.output, 30);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocCommands, ::testing::ValuesIn(documentedBlocks()),
                         [](const ::testing::TestParamInfo<DocBlock>& info) {
                           std::string name =
                               info.param.document + "_line" + std::to_string(info.param.line);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// Every option the help lists after the usage screen ("Also:" onwards) is
// named in the man page.
TEST(ManPage, NamesEveryOptionOfTheHelp) {
  TempDir dir;
  const ProgramRun help = runHuvaIn(dir.path(), {"/h"});
  ASSERT_EQ(0, help.status);
  const std::string man = plainRoff(readFile(SOURCE_DIR / "man/huva.1"));
  const std::size_t also = help.output.find("\nAlso:\n");
  ASSERT_NE(std::string::npos, also) << help.output;
  for (const std::string& line : linesOf(help.output.substr(also + 7))) {
    // "/r#        --- ...", "/h, /?     --- ...", "x.glb      --- ..." or
    // ".cif, .mmcif - ...": the names stand before the dashes.
    std::size_t dashes = line.find("---");
    if (dashes == std::string::npos) dashes = line.find(" - ");
    if (line.empty() || line[0] == ' ' || dashes == std::string::npos) continue;
    std::istringstream names(line.substr(0, dashes));
    for (std::string name; names >> name;) {
      // Only the option or ending itself, not the value it takes ("K").
      if (name[0] != '/' && name[0] != '-' && name[0] != '.' && !startsWith(name, "x.")) continue;
      if (!name.empty() && name.back() == ',') name.pop_back();
      if (!name.empty() && name.back() == '#') name.pop_back();
      if (startsWith(name, "x.")) name = name.substr(1);
      EXPECT_NE(std::string::npos, man.find(name)) << "the man page does not name " << name;
    }
  }
}

}  // namespace
}  // namespace huva::testing
