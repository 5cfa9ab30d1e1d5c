// The /u option: its spellings, its place among the dialect options, and the
// screens that list it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/usage.h"

namespace huva {
namespace {

// A rejected parse is reported without ending the test, so the caller still compares whatever form
// the options hold.
std::string_view dialectOf(const std::vector<std::string>& args) {
  Options options;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions(args, options));
  return options.scene.form;
}

TEST(Povray37Option, EverySpellingOfTheLetterFamilyChoosesIt) {
  for (const char* spelling : {"/u", "/U", "-u", "-U", "u", "U"}) {
    EXPECT_EQ("povray37", dialectOf({spelling})) << spelling;
  }
}

TEST(Povray37Option, TheLastDialectOptionWins) {
  struct Case {
    std::vector<std::string> args;
    std::string_view dialect;
  };
  // In the last row /s, /m and /3 follow /u and leave povray37 in place, so only another dialect
  // letter displaces an earlier one.
  const Case cases[] = {
      {{"/u", "/v"}, "vivid"},
      {{"/v", "/u"}, "povray37"},
      {{"/x", "-U"}, "povray37"},
      {{"u", "x"}, "polyray"},
      {{"/u", "/s", "/m", "/3"}, "povray37"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.dialect, dialectOf(k.args)) << k.args[0];
}

TEST(Povray37Option, OtherWordsWithTheLetterAreNotIt) {
  // The whole word has to match: a digit or a second letter after the u makes it unknown, as does
  // a doubled dash.
  for (const char* arg : {"/uu", "/u3", "--u", "/u7", "up"}) {
    Options options;
    EXPECT_EQ(ParseOutcome::UNKNOWN_ARGUMENT, parseOptions({arg}, options)) << arg;
  }
}

TEST(Povray37Option, ValueOptionsStillTakeTheLetterAsTheirValue) {
  Options options;
  // /o consumes "/u" and /n consumes "u", so neither word is read as an option and the form stays
  // povray.
  ASSERT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/o", "/u", "/n", "u"}, options));
  EXPECT_EQ("/u", options.outputNameArg.value_or(""));
  EXPECT_EQ("u", options.objectNameArg.value_or(""));
  EXPECT_EQ("povray", options.scene.form);
}

TEST(Povray37Option, HelpListsItAndTheUsageScreenDoesNot) {
  OutputStream usage = OutputStream::inMemory();
  showUsage(usage);
  usage.flush();
  OutputStream help = OutputStream::inMemory();
  showHelp(help);
  help.flush();
  EXPECT_EQ(std::string::npos, usage.contents().find("/u"));
  // The leading newline ties the match to the start of a line.
  EXPECT_NE(std::string::npos,
            help.contents().find("\n/u         --- generate POV-Ray 3.7 output instead of PoVRAY"));
  // Position 0 means the help opens with the complete usage text, so its /u line can only come
  // after that.
  EXPECT_EQ(0u, help.contents().find(usage.contents()));
}

}  // namespace
}  // namespace huva
