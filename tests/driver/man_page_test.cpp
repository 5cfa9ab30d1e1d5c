// The man page is the full reference: every refusal of the command line
// stands in it with its exact text, and every long option with its name, so
// an option or refusal added to the tables cannot be left out of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/long_options.h"
#include "driver/options.h"

namespace huva {
namespace {

// The man page as a reader sees its words: font changes dropped, escaped
// minus signs plain, and every run of blanks and line ends one blank.
std::string manPageWords() {
  std::ifstream in(HUVA_MAN_PAGE, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  const std::string text = raw.str();
  std::string words;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'f' && i + 2 < text.size()) {
        i += 2;
        continue;
      }
      if (text[i + 1] == '-') {
        c = '-';
        ++i;
      }
    }
    if (c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && !words.empty() && words.back() == ' ') continue;
    words += c;
  }
  return words;
}

// A console text without its leading and trailing line ends.
std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return std::string(text);
}

TEST(ManPage, HoldsEveryRefusalText) {
  const std::string man = manPageWords();
  ASSERT_FALSE(man.empty()) << HUVA_MAN_PAGE;
  for (int o = static_cast<int>(ParseOutcome::CLOSE_WITH_MULTIPLE);
       o <= static_cast<int>(ParseOutcome::UNDECLARABLE_NAME); ++o) {
    const std::string text = trimmed(refusalText(static_cast<ParseOutcome>(o)));
    if (text.empty()) continue;  // the long options' refusals, below
    EXPECT_NE(std::string::npos, man.find(text)) << "the man page lacks \"" << text << "\"";
  }
  for (const LongOption& option : longOptions()) {
    const std::string name = "--" + std::string(option.name);
    EXPECT_NE(std::string::npos, man.find(name)) << "the man page does not name " << name;
    if (option.rule.empty()) continue;
    const std::string text = trimmed(longOptionRefusal(option));
    EXPECT_NE(std::string::npos, man.find(text)) << "the man page lacks \"" << text << "\"";
  }
}

}  // namespace
}  // namespace huva
