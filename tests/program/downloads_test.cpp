// The files people download and pipe, run by the built program: a gzip file
// (whatever its name), an input from a pipe, a FIFO or /dev/stdin, each
// gives the very model of the plain file; every failure to open or read the
// input names it and the system's reason on standard error, the console on
// standard output unchanged; a dot file that fails its checks but looks like
// a PDB, mmCIF or SWC file says so on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;
using huva::testing::readFile;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const fs::path PYMOL_DATA = "/usr/share/pymol";

struct ShellRun {
  int status = -1;
  std::string output;
  std::string error;
};

// Runs `command` with bash in `dir`, `huva` standing for the built program;
// its standard output and error are captured.
ShellRun shellIn(const fs::path& dir, const std::string& command) {
  const fs::path err = dir / ".stderr";
  huva::testing::Spawned ended = huva::testing::spawnAndWait(
      {.program = "bash",
       .args = {"-c", "huva() { \"$HUVA\" \"$@\"; }; { " + command + "\n} 2>.stderr"},
       .workDir = dir,
       .environment = {std::string("HUVA=") + HUVA_BINARY}});
  ShellRun run{ended.status, ended.output, readFile(err)};
  fs::remove(err);
  return run;
}

// The output `name` of a shell run, which must succeed, removed after.
std::string modelOf(const fs::path& dir, const std::string& command, const std::string& name) {
  ShellRun run = shellIn(dir, command);
  EXPECT_EQ(0, run.status) << command << "\n" << run.output << run.error;
  EXPECT_EQ("", run.error) << command;
  std::string model = readFile(dir / name);
  fs::remove(dir / name);
  return model;
}

const char* const DOTS = "; two strands\n0 0 0 2\n10 0 0 1\n12.5 3 0 1\n\n20 0 0 1.5\n21 1 1 .5\n";

// Every way in gives the plain file's model, in a text form and a mesh.
TEST(DownloadsTest, CompressedAndPipedInputsGiveThePlainFilesModel) {
  ASSERT_TRUE(fs::exists(PYMOL_DATA / "data/tut/1hpv.pdb")) << "install pymol-data";
  TempDir dir;
  fs::copy_file(PYMOL_DATA / "data/tut/1hpv.pdb", dir.path() / "1hpv.pdb");
  writeFile(dir.path() / "dots.huv", DOTS);
  ASSERT_EQ(0, shellIn(dir.path(),
                       "gzip -k 1hpv.pdb dots.huv && cp 1hpv.pdb.gz gz-named.pdb && "
                       "gzip -c 1hpv.pdb | gzip > twice.pdb.gz")
                   .status);
  struct Way {
    const char* input;  // the command's input arguments, or a pipe into it
    const char* plain;  // the plain file's
  } ways[] = {
      {"/i 1hpv.pdb.gz", "/i 1hpv.pdb"},
      {"/i gz-named.pdb", "/i 1hpv.pdb"},
      {"/i 1HPV.PDB.GZ", "/i 1hpv.pdb"},
      {"/i dots.huv.gz", "/i dots.huv"},
      {"/i /dev/stdin --kind pdb < 1hpv.pdb", "/i 1hpv.pdb"},
      {"--kind=pdb /i /dev/stdin < 1hpv.pdb.gz", "/i 1hpv.pdb"},
      {"/i /dev/stdin < dots.huv", "/i dots.huv"},
      {"/i /dev/fd/0 --kind dots < dots.huv.gz", "/i dots.huv"},
  };
  ASSERT_EQ(0, shellIn(dir.path(), "cp 1hpv.pdb.gz 1HPV.PDB.GZ").status);
  for (const Way& way : ways) {
    for (const char* form : {"/u /o m.pov", "/o m.glb"}) {
      SCOPED_TRACE(std::string(way.input) + " " + form);
      const std::string plain =
          modelOf(dir.path(), std::string("huva ") + way.plain + " " + form + " /^",
                  "m." + std::string(form).substr(std::string(form).size() - 3));
      ASSERT_FALSE(plain.empty());
      std::string command = way.input;
      std::string redirect;
      if (std::size_t at = command.find(" < "); at != std::string::npos) {
        redirect = command.substr(at);
        command.resize(at);
      }
      const std::string ending = std::string(form).substr(std::string(form).size() - 3);
      // Through a redirected file, and through a real pipe.
      EXPECT_EQ(plain, modelOf(dir.path(), "huva " + command + " " + form + " /^" + redirect,
                               "m." + ending));
      if (!redirect.empty()) {
        EXPECT_EQ(plain,
                  modelOf(dir.path(),
                          "cat " + redirect.substr(3) + " | huva " + command + " " + form + " /^",
                          "m." + ending));
      }
    }
  }
  // A FIFO is read once and spooled like a pipe.
  ASSERT_EQ(0, ::mkfifo((dir.path() / "fifo").c_str(), 0600));
  EXPECT_EQ(modelOf(dir.path(), "huva /i dots.huv /o m.pov /^", "m.pov"),
            modelOf(dir.path(), "(cat dots.huv > fifo &) ; huva /i fifo /o m.pov /^", "m.pov"));
  // Concatenated gzip members are one file.
  EXPECT_EQ(modelOf(dir.path(), "huva /i 1hpv.pdb /o m.pov /^", "m.pov"),
            modelOf(dir.path(),
                    "head -c 40000 1hpv.pdb | gzip > cat.pdb.gz && tail -c +40001 1hpv.pdb | "
                    "gzip >> cat.pdb.gz && huva /i cat.pdb.gz /o m.pov /^",
                    "m.pov"));
  // `/i -` is the file named "-", not standard input.
  writeFile(dir.path() / "-", DOTS);
  EXPECT_EQ(modelOf(dir.path(), "huva /i dots.huv /o m.pov /^", "m.pov"),
            modelOf(dir.path(), "echo '1 1 1 1' | huva /i - /o m.pov /^", "m.pov"));
}

// A compressed dot file is read again, decompressed again, by every pass,
// and the passes after the validation must read what it read: a file
// rewritten at any rewind gives the old model, the new one, or a refusal
// with no output, never a mixture.
TEST(DownloadsTest, ACompressedFileThatChangesIsCaught) {
  TempDir dir;
  std::string before, after;
  for (int i = 0; i < 40; ++i) {
    before += std::to_string(i) + " 0 0 1\n";
    after += std::to_string(i) + " 1 0 1.5\n";
  }
  writeFile(dir.path() / "before.huv", before);
  writeFile(dir.path() / "after.huv", after);
  ASSERT_EQ(0, shellIn(dir.path(), "gzip -k before.huv after.huv").status);
  const std::string oldModel = modelOf(dir.path(), "huva /i before.huv /o m.pov /^", "m.pov");
  const std::string newModel = modelOf(dir.path(), "huva /i after.huv /o m.pov /^", "m.pov");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  int refused = 0;
  for (int seek = 1; seek <= 8; ++seek) {
    SCOPED_TRACE(seek);
    ASSERT_EQ(0, shellIn(dir.path(), "cp before.huv.gz in.huv.gz").status);
    huva::testing::Ended run = huva::testing::launchIn(
        dir.path(), {.args = {"/i", "in.huv.gz", "/o", "m.pov", "/^"},
                     .environment = {std::string("LD_PRELOAD=") + HUVA_FAULT_SHIM,
                                     "HUVA_SHIM_AT=" + std::to_string(seek),
                                     "HUVA_SHIM_RUN=cat after.huv.gz > in.huv.gz",
                                     // The shim comes before a sanitizer's runtime.
                                     asanOptions}});
    if (run.status == 0) {
      std::string model = readFile(dir.path() / "m.pov");
      EXPECT_TRUE(model == oldModel || model == newModel);
    } else {
      // Changed between the measuring of its lines and their validation, the
      // file fails the checks as a plain file would; later, it is refused.
      EXPECT_EQ(1, run.status);
      const bool changed =
          run.output.ends_with("\nError: the input file changed while it was read\n");
      EXPECT_TRUE(changed || run.output.ends_with("Program aborted.\n")) << run.output;
      EXPECT_FALSE(fs::exists(dir.path() / "m.pov"));
      refused += changed;
    }
    fs::remove(dir.path() / "m.pov");
  }
  EXPECT_GT(refused, 0);
}

// Old Mac files: lines that end in a carriage return alone are lines, in
// PDB, mmCIF and SWC files; CR LF stays one line end.
TEST(DownloadsTest, CarriageReturnLineEndsInTheConvertedInputs) {
  ASSERT_TRUE(fs::exists(PYMOL_DATA / "data/tut/1hpv.pdb")) << "install pymol-data";
  TempDir dir;
  fs::copy_file(PYMOL_DATA / "data/demo/1tii.pdb", dir.path() / "lf.pdb");
  writeFile(dir.path() / "lf.swc",
            "# a soma and two branches\n1 1 0 0 0 5 -1\n2 3 10 0 0 2 1\n3 3 20 5 0 1 2\n"
            "4 3 20 -5 0 1 2\n5 2 -10 0 0 1 1\n");
  std::vector<std::string> kinds = {"pdb", "swc"};
  if (HUVA_MMCIF) {
    ASSERT_EQ(0, shellIn(dir.path(), "gemmi convert lf.pdb lf.cif").status);
    kinds.push_back("cif");
  }
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(0, shellIn(dir.path(), "tr '\\n' '\\r' < lf." + kind + " > cr." + kind +
                                         " && sed 's/$/\\r/' lf." + kind + " > crlf." + kind)
                     .status);
    const std::string plain = modelOf(dir.path(), "huva /i lf." + kind + " /o m.pov /^", "m.pov");
    EXPECT_EQ(plain, modelOf(dir.path(), "huva /i cr." + kind + " /o m.pov /^", "m.pov"));
    EXPECT_EQ(plain, modelOf(dir.path(), "huva /i crlf." + kind + " /o m.pov /^", "m.pov"));
  }
}

// A piped dot file that fails its checks is reported as a file would be.
TEST(DownloadsTest, PipedFaultsAreTheFilesFaults) {
  TempDir dir;
  writeFile(dir.path() / "bad.huv", "0 0 0 1\n1 2 x 4\n");
  ShellRun file = shellIn(dir.path(), "huva /i bad.huv /o m.pov /^");
  ShellRun piped = shellIn(dir.path(), "cat bad.huv | huva /i bad.huv /o m.pov /^");
  EXPECT_EQ(1, file.status);
  EXPECT_EQ(file.output, piped.output);
  EXPECT_FALSE(fs::exists(dir.path() / "m.pov"));
}

struct FailureCase {
  const char* what;
  std::string setup;    // shell commands run first
  std::string args;     // huva's arguments
  std::string console;  // the end of standard output
  std::string error;    // all of standard error
};

const std::string READ_ERROR = "\nError reading input file\nProgram aborting\n";
const std::string USAGE_END = "/sc        --- add pre-texture-application transforms\n";

// Each failure to open or read the input: the console's text as it always
// was, and one line on standard error with the name and the reason.
TEST(DownloadsTest, FailuresNameTheFileAndTheReason) {
  const FailureCase cases[] = {
      {"missing", "", "/i missing.huv", USAGE_END,
       "huva: cannot open 'missing.huv': No such file or directory\n"},
      {"no permission", "echo '0 0 0 1' > locked.huv && chmod 000 locked.huv", "/i locked.huv",
       USAGE_END, "huva: cannot open 'locked.huv': Permission denied\n"},
      {"a folder", "mkdir folder.huv", "/i folder.huv", READ_ERROR,
       "huva: cannot read 'folder.huv': Is a directory\n"},
      {"a folder as a PDB file", "mkdir folder.pdb", "/i folder.pdb", READ_ERROR,
       "huva: cannot read 'folder.pdb': Is a directory\n"},
      {"corrupt gzip", "printf '0 0 0 1\\n1 0 0 1\\n' | gzip | head -c 12 > cut.huv.gz",
       "/i cut.huv.gz", READ_ERROR, "huva: cannot read 'cut.huv.gz': unexpected end of file\n"},
      {"damaged gzip",
       "printf '0 0 0 1\\n1 0 0 1\\n' | gzip > bad.pdb.gz && printf 'XXXX' | dd of=bad.pdb.gz "
       "bs=1 seek=12 conv=notrunc 2>/dev/null",
       "/i bad.pdb.gz", READ_ERROR, ""},
      {"a name with a line feed", "", "/i $'two\\nlines'", USAGE_END,
       "huva: cannot open 'two\\x0alines': No such file or directory\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.what == std::string("no permission") && ::geteuid() == 0) continue;  // root reads all
    TempDir dir;
    if (!c.setup.empty()) {
      ASSERT_EQ(0, shellIn(dir.path(), c.setup).status);
    }
    ShellRun run = shellIn(dir.path(), "huva " + c.args + " /o m.pov /^");
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.output.ends_with(c.console)) << run.output;
    if (c.error.empty()) {
      // zlib's own words for the damage: one line naming the file.
      EXPECT_TRUE(run.error.starts_with("huva: cannot read 'bad.pdb.gz': ")) << run.error;
      EXPECT_EQ(1, std::count(run.error.begin(), run.error.end(), '\n')) << run.error;
    } else {
      EXPECT_EQ(c.error, run.error);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "m.pov"));
  }
}

// An output that cannot be opened is named on standard error too.
TEST(DownloadsTest, AnOutputThatCannotBeOpenedIsNamed) {
  TempDir dir;
  writeFile(dir.path() / "dots.huv", DOTS);
  ASSERT_EQ(0, shellIn(dir.path(), "mkdir folder").status);
  const struct {
    const char* output;
    const char* error;
  } cases[] = {
      {"missing/m.pov", "huva: cannot open 'missing/m.pov': No such file or directory\n"},
      {"folder", "huva: cannot open 'folder': Is a directory\n"},
  };
  for (const auto& c : cases) {
    ShellRun run = shellIn(dir.path(), std::string("huva /i dots.huv /^ /o ") + c.output);
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.output.ends_with(USAGE_END)) << run.output;
    EXPECT_EQ(c.error, run.error);
  }
}

// The hint follows the dot file's own messages, on standard error, only
// when the checks failed and the first lines look like another kind.
TEST(DownloadsTest, ADotFileThatLooksLikeAnotherKindSaysSo) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string hint;  // empty: none
  } cases[] = {
      {"protein.txt",
       "HEADER    HYDROLASE\nATOM      1  CA  ALA A   1       1.000   2.000   3.000\n",
       "huva: 'protein.txt' looks like a PDB file: read it with --kind pdb, or name it .pdb\n"},
      {"model.dat", "REMARK  1\nATOM      1  CA  ALA A   1       1.000   2.000   3.000\n",
       "huva: 'model.dat' looks like a PDB file: read it with --kind pdb, or name it .pdb\n"},
      {"entry", "data_1ABC\n#\n_entry.id 1ABC\n",
       "huva: 'entry' looks like a PDBx/mmCIF file: read it with --kind mmcif, or name it .cif\n"},
      {"cell.txt", "# a neuron\n1 1 0 0 0 5 -1\n2 3 10 0 0 1 1\n",
       "huva: 'cell.txt' looks like an SWC file: read it with --kind swc, or name it .swc\n"},
      {"faulty.huv", "0 0 0 1\n1 2 x 4\n", ""},
      {"words.huv", "ATOMS are small\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.path() / c.name, c.bytes);
    ShellRun run = shellIn(dir.path(), std::string("huva /i ") + c.name + " /o m.pov");
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.output.ends_with("Program aborted.\n")) << run.output;
    EXPECT_EQ(c.hint, run.error);
  }
  // A run that succeeds gets no hint, nor one whose file is read by its kind.
  TempDir dir;
  writeFile(dir.path() / "ok.huv", "; ATOM  \n0 0 0 1\n");
  writeFile(dir.path() / "a.txt", "ATOM      1  CA  ALA A   1       1.000   2.000   3.000\n");
  EXPECT_EQ("", shellIn(dir.path(), "huva /i ok.huv /o m.pov").error);
  EXPECT_EQ("", shellIn(dir.path(), "huva /i a.txt --kind pdb /o m.pov").error);
}

}  // namespace
