/*
 * Checks what a command line turns into: parseOptions fills an Options or returns the outcome that
 * stops the run. Most cases stand in tables. Some pair an argument list with a predicate on the
 * filled Options and go through parsed, which expects acceptance; others pair a list with the
 * expected outcome and, for long options, the name of the refused row. Two further tests walk the
 * long options' table and the range of refusal outcomes, so a row or outcome added there is
 * checked without a new case here.
 */
#include "driver/options.h"

#include <functional>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace huva {
namespace {

// One accepted command line and what must be true of the Options it leaves. Only the stated
// property is checked, so a row that must also show that something else stayed off says so in its
// own predicate, as {"C1"} does: cylindersOnly is set and closeChain is clear.
struct RuleCase {
  std::vector<std::string> args;
  std::function<bool(const Options&)> holds;
  const char* what;
};

// Parses into a fresh Options, so a field that no argument touches still has its default and a
// predicate can check that too. EXPECT_EQ does not end the test: after a wrong outcome the
// caller's predicate still runs on whatever the parse left, so one bad row can give two failures.
Options parsed(const std::vector<std::string>& args) {
  Options options;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions(args, options)) << args.front();
  return options;
}

// The letters are accepted in either case and after '/', '-' or nothing, so /C1, -c1 and C1 are
// one option. The spellings c1 and sc must not be read as c or s with something left over, which
// is why the rows C1, /SC and sC also require closeChain or optimizedSpheres to stay clear.
TEST(OptionsTest, EverySpellingOfEveryRule) {
  // Values follow two rules. A value in its own argument is taken whole, so {"/o", "/v"} names the
  // output /v and leaves the form povray. A value attached to its letter ends at the next '-' or
  // '/': /omy-scene.pov gives my, and a2/x gives the radius 2 without switching to polyray. As no
  // prefix is needed, a bare word can be an option too: out.pov is o with the value ut.pov. The
  // fudge shows both rules: "/f", "-5" gives 5, the sign dropped, while /f-5 ends at once and
  // gives 0.
  const RuleCase cases[] = {
      {{"/C1"}, [](auto& o) { return o.scene.cylindersOnly; }, "c1"},
      {{"-c1"}, [](auto& o) { return o.scene.cylindersOnly; }, "c1"},
      {{"C1"}, [](auto& o) { return o.scene.cylindersOnly && !o.scene.closeChain; }, "c1"},
      {{"/SC"},
       [](auto& o) { return o.scene.pretextureTransforms && !o.scene.optimizedSpheres; },
       "sc"},
      {{"sC"}, [](auto& o) { return o.scene.pretextureTransforms && !o.scene.closeChain; }, "sc"},
      {{"-Sc"}, [](auto& o) { return o.scene.pretextureTransforms; }, "sc"},
      {{"/S"}, [](auto& o) { return o.scene.optimizedSpheres; }, "s"},
      {{"d"}, [](auto& o) { return o.scene.noDeclarations; }, "d"},
      {{"-C"}, [](auto& o) { return o.scene.closeChain; }, "c"},
      {{"M"}, [](auto& o) { return o.scene.multipleComposites; }, "m"},
      {{"/k", "-K"},
       [](auto& o) { return !o.scene.closeChain && o.scene.precision == PRECISION_UNSET; },
       "k"},
      {{"/p"}, [](auto& o) { return o.scene.spheresOnly; }, "p"},
      {{"T"}, [](auto& o) { return o.scene.connectorsOnly; }, "t"},
      {{"-b"}, [](auto& o) { return o.scene.boundingSummary; }, "b"},
      {{"/v", "/x"}, [](auto& o) { return o.scene.form == "polyray"; }, "later dialect wins"},
      {{"/x", "V"}, [](auto& o) { return o.scene.form == "vivid"; }, "later dialect wins"},
      {{"/0"}, [](auto& o) { return o.scene.precision == 0; }, "precision"},
      {{"-10"}, [](auto& o) { return o.scene.precision == 10; }, "precision"},
      {{"10"}, [](auto& o) { return o.scene.precision == 10; }, "precision"},
      {{"/3", "7"}, [](auto& o) { return o.scene.precision == 7; }, "later precision wins"},
      {{"/^"}, [](auto& o) { return o.scene.quiet; }, "quiet"},
      {{"-^"}, [](auto& o) { return o.scene.quiet; }, "quiet"},
      {{"^"}, [](auto& o) { return o.scene.quiet; }, "quiet"},
      {{"/o", "scene.pov"}, [](auto& o) { return o.outputNameArg == "scene.pov"; }, "separate"},
      {{"/oscene.pov"}, [](auto& o) { return o.outputNameArg == "scene.pov"; }, "attached"},
      {{"-Ofoo.pov"}, [](auto& o) { return o.outputNameArg == "foo.pov"; }, "attached"},
      {{"/omy-scene.pov"}, [](auto& o) { return o.outputNameArg == "my"; }, "value ends at -"},
      {{"out.pov"}, [](auto& o) { return o.outputNameArg == "ut.pov"; }, "bare word"},
      {{"input.huv"}, [](auto& o) { return o.inputNameArg == "nput.huv"; }, "bare word"},
      {{"/o", "/v"},
       [](auto& o) { return o.outputNameArg == "/v" && o.scene.form == "povray"; },
       "value taken whole"},
      {{"/o"}, [](auto& o) { return o.outputNameArg == ""; }, "last separate form"},
      {{"/i", "a b/c-d"}, [](auto& o) { return o.inputNameArg == "a b/c-d"; }, "value taken whole"},
      {{"-- / i"}, [](auto& o) { return o.inputNameArg == ""; }, "separators skipped"},
      {{"/N", "Model"}, [](auto& o) { return o.objectNameArg == "Model"; }, "object name"},
      {{"nModel/x"}, [](auto& o) { return o.objectNameArg == "Model"; }, "object name"},
      {{"/f", "-5"}, [](auto& o) { return o.scene.fudgePercent == 5; }, "fudge"},
      {{"/f5"}, [](auto& o) { return o.scene.fudgePercent == 5; }, "fudge"},
      {{"/f-5"}, [](auto& o) { return o.scene.fudgePercent == 0; }, "minus ends the value"},
      {{"/f"}, [](auto& o) { return o.scene.fudgePercent == 0; }, "no value"},
      {{"/f", " 12.5e1abc"},
       [](auto& o) { return o.scene.fudgePercent == 125; },
       "number beginning"},
      {{"/f", "0x10"}, [](auto& o) { return o.scene.fudgePercent == 0; }, "no hexadecimal"},
      {{"/f", "inf"}, [](auto& o) { return o.scene.fudgePercent == 0; }, "no words"},
      {{"/W"},
       [](auto& o) { return o.scene.wholeScene && o.scene.form == "povray37"; },
       "w implies u"},
      {{"w", "-u"}, [](auto& o) { return o.scene.wholeScene && o.scene.form == "povray37"; }, "w"},
      {{"/v", "/u", "-w"},
       [](auto& o) { return o.scene.wholeScene && o.scene.form == "povray37"; },
       "w after u"},
      {{"/u", "E"}, [](auto& o) { return o.scene.strandColours && !o.scene.wholeScene; }, "e"},
      {{"-e", "/w"}, [](auto& o) { return o.scene.strandColours && o.scene.wholeScene; }, "e"},
      {{"/J", "u"}, [](auto& o) { return o.scene.mergeGroups && !o.scene.strandColours; }, "j"},
      {{"-w", "j"}, [](auto& o) { return o.scene.mergeGroups && o.scene.wholeScene; }, "j"},
      {{"/o", "/w"},
       [](auto& o) { return !o.scene.wholeScene && o.scene.form == "povray"; },
       "value taken whole"},
      {{}, [](auto& o) { return o.atomRadius == "1.0"; }, "atom radius default"},
      {{"/a", "2.5"}, [](auto& o) { return o.atomRadius == "2.5"; }, "atom radius separate"},
      {{"-A", "3"}, [](auto& o) { return o.atomRadius == "3"; }, "atom radius separate"},
      {{"/a1.5e1"}, [](auto& o) { return o.atomRadius == "1.5e1"; }, "atom radius attached"},
      {{"- A.5"}, [](auto& o) { return o.atomRadius == ".5"; }, "atom radius attached"},
      {{"a2/x"},
       [](auto& o) { return o.atomRadius == "2" && o.scene.form == "povray"; },
       "value ends at /"},
      {{"/a", "2", "/a3"}, [](auto& o) { return o.atomRadius == "3"; }, "later atom radius wins"},
      {{"/i", "chain.PDB", "/m"},
       [](auto& o) { return o.scene.multipleComposites; },
       "/m with a PDB input"},
      {{std::string(1000, '/') + "o" + std::string(300, 'x')},
       [](auto& o) { return o.outputNameArg == std::string(300, 'x'); },
       "long argument used whole"},
  };
  for (const RuleCase& c : cases)
    EXPECT_TRUE(c.holds(parsed(c.args))) << c.what << ": " << c.args.front();
}

// Two stages show in these rows. While the arguments are read from left to right, an unknown one
// or a request for help ends the parse, so {"/q", "/h"} is UNKNOWN_ARGUMENT and {"/h", "/q"} is
// HELP. Combinations are judged only after that, so {"/m", "/c", "/q"} reports the unknown /q and
// {"/m", "/c", "/h"} gives help.
TEST(OptionsTest, OutcomesThatStopTheRun) {
  // Rows with two mistakes fix the order of the checks: close with multiple, spheres with tubes,
  // fudge, atom radius, and after the fudge the scene's form, the colours and the merging, in that
  // order. So {"/p", "/t", "/f", "1e200"} reports the spheres although the fudge is out of range
  // as well. A check moved to another place changes the message for such command lines.
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
  } cases[] = {
      {{"/11"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/q"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"scene.huv"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"//s"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/07"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"-help"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/m", "/c"}, ParseOutcome::CLOSE_WITH_MULTIPLE},
      {{"/c", "/m", "/p", "/t"}, ParseOutcome::CLOSE_WITH_MULTIPLE},
      {{"/m", "/c", "/q"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/p", "/t"}, ParseOutcome::SPHERES_WITH_TUBES},
      {{"/f", "1e150"}, ParseOutcome::FUDGE_OUT_OF_RANGE},
      {{"/f", "1e400"}, ParseOutcome::FUDGE_OUT_OF_RANGE},
      {{"/p", "/t", "/f", "1e200"}, ParseOutcome::SPHERES_WITH_TUBES},
      {{"/w", "/v"}, ParseOutcome::SCENE_WITH_OTHER_FORM},
      {{"/x", "/w"}, ParseOutcome::SCENE_WITH_OTHER_FORM},
      {{"/v", "/e"}, ParseOutcome::COLOURS_WITHOUT_FORM},
      {{"/e"}, ParseOutcome::COLOURS_WITHOUT_FORM},
      {{"/u", "/e", "/x"}, ParseOutcome::COLOURS_WITHOUT_FORM},
      {{"/j"}, ParseOutcome::MERGE_WITHOUT_FORM},
      {{"/j", "/v"}, ParseOutcome::MERGE_WITHOUT_FORM},
      {{"ww", "/u"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/e1"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"--j"}, ParseOutcome::UNKNOWN_ARGUMENT},
      // The first refused combination wins, in one fixed order.
      {{"/j", "/e", "/w", "/v"}, ParseOutcome::SCENE_WITH_OTHER_FORM},
      {{"/j", "/e"}, ParseOutcome::COLOURS_WITHOUT_FORM},
      {{"/j", "/w", "/x", "/f", "1e150"}, ParseOutcome::FUDGE_OUT_OF_RANGE},
      {{"/j", "/p", "/t"}, ParseOutcome::SPHERES_WITH_TUBES},
      {{"/e", "/m", "/c"}, ParseOutcome::CLOSE_WITH_MULTIPLE},
      {{"/w", "/v", "/h"}, ParseOutcome::HELP},
      {{"/a", "0"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "-1"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "+1"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "1e150"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "1e-400"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "1.9x"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "."}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "1e"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "/h"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"atom.pdb"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/a", "nan"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/f", "1e150", "/a", "0"}, ParseOutcome::FUDGE_OUT_OF_RANGE},
      {{"/c", "/i", "x.pdb"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT},
      {{"/c", "/i", "x.ENT"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT},
      {{"/c", "/i", "x.cif"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT},
      {{"/c", "/i", "x.mmCIF"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT},
      {{"/c", "/i", "x.Swc"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT},
      {{"/c", "/i", "x.pdb", "/a", "0"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE},
      {{"/c", "/m", "/i", "x.pdb"}, ParseOutcome::CLOSE_WITH_MULTIPLE},
      {{"/h"}, ParseOutcome::HELP},
      {{"H"}, ParseOutcome::HELP},
      {{"-?"}, ParseOutcome::HELP},
      {{"?"}, ParseOutcome::HELP},
      {{"--help"}, ParseOutcome::HELP},
      {{"/m", "/c", "/h"}, ParseOutcome::HELP},
      {{"/q", "/h"}, ParseOutcome::UNKNOWN_ARGUMENT},
      {{"/h", "/q"}, ParseOutcome::HELP},
  };
  for (const Case& c : cases) {
    Options options;
    EXPECT_EQ(c.outcome, parseOptions(c.args, options)) << c.args.front();
  }
  Options options;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/o", "/h"}, options));
  EXPECT_EQ("/h", options.outputNameArg);
  // 9.9e149 lies just below the refused 1e150, so the bound is held from both sides.
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/f", "9.9e149"}, options));
  // The radius takes decimal spellings with a digit on at least one side of the point and, after
  // an e, an exponent with digits: 2. and .5 pass where . and 1e are refused. 1e-300 is tiny but
  // above zero, while 1e-400 is too small for a double and is refused.
  for (const char* radius : {"9.9e149", "1e-300", "0.5", "2.", ".5", "3E+2", "1e-5", "007"}) {
    Options accepted;
    EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/a", radius}, accepted)) << radius;
  }
  // Only the last extension tells the kind: chain.pdb.huv is a dot file, so /c may close it, where
  // x.pdb is refused.
  Options dots;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions({"/c", "/i", "chain.pdb.huv"}, dots));
}

// The long rule: `--NAME VALUE` or `--NAME=VALUE`, the name exactly as the
// table spells it; a later value replaces an earlier one.
TEST(OptionsTest, LongOptionsSeparateAndAttached) {
  // An option left out has to be distinguishable from one given a small value. inputKind is empty
  // without --kind. The flags scaled and raised stand beside the numbers, so --min-radius 0 counts
  // as given. A thread count of 0 means the option was left out, which no command line can imitate
  // because --threads 0 is refused. Whole numbers are read as decimal in spite of leading zeros:
  // 0008 is 8.
  const RuleCase cases[] = {
      {{"--kind", "pdb"}, [](auto& o) { return o.inputKind == InputKind::PDB; }, "separate"},
      {{"--kind=mmcif"}, [](auto& o) { return o.inputKind == InputKind::MMCIF; }, "attached"},
      {{"--kind", "swc", "--kind=dots"},
       [](auto& o) { return o.inputKind == InputKind::DOTS; },
       "later kind wins"},
      {{"/p"}, [](auto& o) { return !o.inputKind && !o.scene.sizes.changesDots(); }, "defaults"},
      {{"--scale", "0.1"},
       [](auto& o) { return o.scene.sizes.scaled && o.scene.sizes.scale == 0.1; },
       "scale"},
      {{"--scale=1e-3", "--scale", "2.5E1"},
       [](auto& o) { return o.scene.sizes.scale == 25 && !o.scene.sizes.raised; },
       "later scale wins"},
      {{"--min-radius", "0"},
       [](auto& o) { return o.scene.sizes.raised && o.scene.sizes.minRadius == 0; },
       "min-radius 0 is given"},
      {{"--min-radius=.15"}, [](auto& o) { return o.scene.sizes.minRadius == 0.15; }, "attached"},
      {{"--threads", "1"}, [](auto& o) { return o.threads == 1; }, "one thread"},
      {{"--threads=64", "--threads", "0008"}, [](auto& o) { return o.threads == 8; }, "threads"},
      {{"--threads=64"}, [](auto& o) { return o.threads == 64; }, "the most threads"},
      {{"/p"}, [](auto& o) { return o.threads == 0; }, "threads left to the cores"},
      {{"/o", "--kind"}, [](auto& o) { return o.outputNameArg == "--kind"; }, "a value of /o"},
      {{"--kind", "pdb", "/i", "x.huv"},
       [](auto& o) { return chosenInputKind(o) == InputKind::PDB; },
       "--kind over the name"},
      {{"/i", "x.huv"},
       [](auto& o) { return chosenInputKind(o) == InputKind::DOTS; },
       "the name without --kind"},
      {{"/p"},
       [](auto& o) {
         return o.trace.atoms == std::vector<std::string>{"CA", "P"} && o.trace.chains.empty() &&
                o.trace.model == 0;
       },
       "trace defaults"},
      {{"--atoms", "C4',P", "--chains=A,b,10", "--model", "12"},
       [](auto& o) {
         // The commas split each list in its given order, and --atoms replaces the default pair:
         // C4',P leaves C4' and P, with CA gone. Chain names keep their case and may be longer
         // than one character.
         return o.trace.atoms == std::vector<std::string>{"C4'", "P"} &&
                o.trace.chains == std::vector<std::string>{"A", "b", "10"} && o.trace.model == 12;
       },
       "atoms, chains, model"},
      {{"--model=3", "--model", "007", "--chains", "B", "--chains=C"},
       [](auto& o) {
         // A repeated list option replaces the earlier list and does not add to it: B and then C
         // leaves C alone.
         return o.trace.model == 7 && o.trace.chains == std::vector<std::string>{"C"};
       },
       "later model and chains win"},
  };
  for (const RuleCase& c : cases)
    EXPECT_TRUE(c.holds(parsed(c.args))) << c.what << ": " << c.args.front();
}

// A long option fails in two ways. A spelling that matches no row, or a name in last place without
// a value, is UNKNOWN_ARGUMENT: --KIND, --scale:2, a bare --kind. A known name with a value its
// rule does not accept is LONG_OPTION_VALUE: --kind= has an empty value. The next argument is the
// value whatever it looks like, so in {"--kind", "--scale", "2"} the kind is refused for the value
// --scale.
TEST(OptionsTest, LongOptionRefusalsAndUnknownSpellings) {
  // With several bad values the table's order decides which is named, not the order of the
  // arguments. The rows fix it as atoms, model, kind, scale, min-radius, threads: {"--threads",
  // "0", "--min-radius", "x"} names min-radius although threads comes first. A bad value also does
  // not end the reading, which is why {"--scale", "0", "/h"} still gives help.
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    const char* refused;  // the long option refused, when it is one
  } cases[] = {
      {{"--kind"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--scale"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"/p", "--min-radius"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--KIND", "pdb"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"---kind", "pdb"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"-kind", "pdb"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--kinds", "pdb"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--scale:2"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--kind="}, ParseOutcome::LONG_OPTION_VALUE, "kind"},
      {{"--kind", "PDB"}, ParseOutcome::LONG_OPTION_VALUE, "kind"},
      {{"--kind", "dot"}, ParseOutcome::LONG_OPTION_VALUE, "kind"},
      {{"--scale", "0"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "-2"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "+2"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "1e-400"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "1e400"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "2x"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "nan"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale= 2"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--min-radius", "-0.1"}, ParseOutcome::LONG_OPTION_VALUE, "min-radius"},
      {{"--min-radius", "-0"}, ParseOutcome::LONG_OPTION_VALUE, "min-radius"},
      {{"--min-radius", ""}, ParseOutcome::LONG_OPTION_VALUE, "min-radius"},
      {{"--threads", "0"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", "65"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", "99999999999999999999"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads="}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", "+2"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", "-1"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", "2.0"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads", " 2"}, ParseOutcome::LONG_OPTION_VALUE, "threads"},
      {{"--threads"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--threads", "0", "--min-radius", "x"}, ParseOutcome::LONG_OPTION_VALUE, "min-radius"},
      {{"--atoms", ""}, ParseOutcome::LONG_OPTION_VALUE, "atoms"},
      {{"--atoms", "CA,"}, ParseOutcome::LONG_OPTION_VALUE, "atoms"},
      {{"--atoms", "CA,,P"}, ParseOutcome::LONG_OPTION_VALUE, "atoms"},
      {{"--atoms", "C A"}, ParseOutcome::LONG_OPTION_VALUE, "atoms"},
      {{"--chains", ",A"}, ParseOutcome::LONG_OPTION_VALUE, "chains"},
      {{"--chains=A\tB"}, ParseOutcome::LONG_OPTION_VALUE, "chains"},
      {{"--model", "0"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      {{"--model", "-1"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      {{"--model", "+1"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      {{"--model", "1.0"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      {{"--model", "99999999999999999999"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      {{"--model"}, ParseOutcome::UNKNOWN_ARGUMENT, nullptr},
      {{"--kind", "x", "--model", "0", "--atoms", ","}, ParseOutcome::LONG_OPTION_VALUE, "atoms"},
      {{"--kind", "x", "--model", "0"}, ParseOutcome::LONG_OPTION_VALUE, "model"},
      // Checked right after the atom radius, in the table's order, before
      // the combinations that depend on the form or the input's kind.
      {{"--min-radius", "x", "--scale", "0", "--kind", "x"},
       ParseOutcome::LONG_OPTION_VALUE,
       "kind"},
      {{"--min-radius", "x", "--scale", "0"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--scale", "0", "/a", "0"}, ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE, nullptr},
      {{"--scale", "0", "/r", "2"}, ParseOutcome::FINENESS_OUT_OF_RANGE, nullptr},
      {{"--scale", "0", "/w", "/v"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--kind", "x", "/c", "/i", "a.pdb"}, ParseOutcome::LONG_OPTION_VALUE, "kind"},
      {{"--kind=swc", "/c"}, ParseOutcome::CLOSE_WITH_CONVERTED_INPUT, nullptr},
      {{"--kind=pdb", "/c", "/m"}, ParseOutcome::CLOSE_WITH_MULTIPLE, nullptr},
      {{"--scale", "2", "--version"}, ParseOutcome::VERSION, nullptr},
      {{"--scale", "/v"}, ParseOutcome::LONG_OPTION_VALUE, "scale"},
      {{"--kind", "--scale", "2"}, ParseOutcome::LONG_OPTION_VALUE, "kind"},
      {{"--scale", "0", "/h"}, ParseOutcome::HELP, nullptr},
  };
  for (const Case& c : cases) {
    Options options;
    EXPECT_EQ(c.outcome, parseOptions(c.args, options)) << c.args.front();
    // The outcome alone does not say which option was refused, so refusedLongOption must point to
    // its row. ASSERT_NE ends the test before the next line would follow a null pointer. Where the
    // table has nullptr, the member is not examined.
    if (c.refused != nullptr) {
      ASSERT_NE(nullptr, options.refusedLongOption) << c.args.front();
      EXPECT_EQ(c.refused, options.refusedLongOption->name) << c.args.front();
    }
  }
  // The kind given wins over the file name: x.pdb read as dots may be closed with /c.
  Options dots;
  EXPECT_EQ(ParseOutcome::ACCEPTED, parseOptions({"--kind", "dots", "/c", "/i", "x.pdb"}, dots));
}

// Every row can be reached: a name the base command line's attached values
// (o, i, n, f, tried first) would take is never reached.
TEST(OptionsTest, EveryLongOptionNameReachesItsRow) {
  for (const LongOption& option : longOptions()) {
    ASSERT_FALSE(option.name.empty());
    // Leading separators are skipped before the letter is looked at, as the row "-- / i" shows, so
    // a row called name would be taken as n with the value ame.
    EXPECT_EQ(std::string_view::npos, std::string_view("oinf").find(option.name[0])) << option.name;
    for (char c : option.name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << option.name;
    EXPECT_EQ(std::string_view::npos, option.name.find('=')) << option.name;
    // A value-less option has a rule only when it can be refused (--compress
    // in a build without meshoptimizer).
    if (option.takesValue) {
      EXPECT_FALSE(option.rule.empty()) << option.name;
    }
    // Compares addresses, not names: the lookup must return this very row. Two rows of one name
    // would fail here, since the lookup gives one row for a name and the other row has a different
    // address.
    EXPECT_EQ(&option, findLongOption(option.name));
    EXPECT_TRUE(option.help.starts_with("--" + std::string(option.name))) << option.name;
    EXPECT_EQ(
        "\nSorry, --" + std::string(option.name) + " must be " + std::string(option.rule) + "\n",
        longOptionRefusal(option));
  }
}

// Every refusal has its own text of the house's shape; the outcomes that
// are no refusal have none.
TEST(OptionsTest, EachRefusalHasOneText) {
  for (ParseOutcome none : {ParseOutcome::ACCEPTED, ParseOutcome::UNKNOWN_ARGUMENT,
                            ParseOutcome::HELP, ParseOutcome::VERSION}) {
    EXPECT_TRUE(refusalText(none).empty());
  }
  std::set<std::string_view> texts;
  // Runs over the numeric values from the first refusal to the last, so it depends on the refusals
  // standing together in ParseOutcome. A new one declared between these two is covered at once;
  // one placed outside them is not.
  for (int at = static_cast<int>(ParseOutcome::CLOSE_WITH_MULTIPLE);
       at <= static_cast<int>(ParseOutcome::UNDECLARABLE_NAME); ++at) {
    if (at == static_cast<int>(ParseOutcome::LONG_OPTION_VALUE)) continue;  // its option's text
    std::string_view text = refusalText(static_cast<ParseOutcome>(at));
    EXPECT_TRUE(text.starts_with("\nSorry, ") && text.ends_with("\n")) << at << ": " << text;
    // insert gives false in second when an equal text is already in the set, so two outcomes with
    // the same words fail here. The set compares the characters of the views, not their addresses.
    EXPECT_TRUE(texts.insert(text).second) << at << ": " << text;
  }
}

}  // namespace
}  // namespace huva
