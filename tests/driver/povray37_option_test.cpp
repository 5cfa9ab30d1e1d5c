// The /u option: its spellings, its place among the dialect options, and the
// screens that list it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/usage.h"

namespace huva {
namespace {

Dialect dialectOf(const std::vector<std::string>& args) {
  Options options;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions(args, options));
  return options.scene.dialect;
}

TEST(Povray37Option, EverySpellingOfTheLetterFamilyChoosesIt) {
  for (const char* spelling : {"/u", "/U", "-u", "-U", "u", "U"}) {
    EXPECT_EQ(Dialect::POVRAY37, dialectOf({spelling})) << spelling;
  }
}

TEST(Povray37Option, TheLastDialectOptionWins) {
  struct Case {
    std::vector<std::string> args;
    Dialect dialect;
  };
  const Case cases[] = {
      {{"/u", "/v"}, Dialect::VIVID},
      {{"/v", "/u"}, Dialect::POVRAY37},
      {{"/x", "-U"}, Dialect::POVRAY37},
      {{"u", "x"}, Dialect::POLYRAY},
      {{"/u", "/s", "/m", "/3"}, Dialect::POVRAY37},
  };
  for (const Case& k : cases) EXPECT_EQ(k.dialect, dialectOf(k.args)) << k.args[0];
}

TEST(Povray37Option, OtherWordsWithTheLetterAreNotIt) {
  for (const char* arg : {"/uu", "/u3", "--u", "/u7", "up"}) {
    Options options;
    EXPECT_EQ(ParseOutcome::UNKNOWN_ARGUMENT, parseOptions({arg}, options)) << arg;
  }
}

TEST(Povray37Option, ValueOptionsStillTakeTheLetterAsTheirValue) {
  Options options;
  ASSERT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/o", "/u", "/n", "u"}, options));
  EXPECT_EQ("/u", options.outputNameArg.value_or(""));
  EXPECT_EQ("u", options.objectNameArg.value_or(""));
  EXPECT_EQ(Dialect::POVRAY, options.scene.dialect);
}

TEST(Povray37Option, HelpListsItAndTheUsageScreenDoesNot) {
  OutputStream usage = OutputStream::inMemory();
  showUsage(usage);
  usage.flush();
  OutputStream help = OutputStream::inMemory();
  showHelp(help);
  help.flush();
  EXPECT_EQ(std::string::npos, usage.contents().find("/u"));
  EXPECT_NE(std::string::npos,
            help.contents().find("\n/u         --- generate POV-Ray 3.7 output instead of PoVRAY"));
  EXPECT_EQ(0u, help.contents().find(usage.contents()));
}

}  // namespace
}  // namespace huva
