// The built program on PDB, mmCIF and SWC inputs. A converted input must
// give the very scene that its C-alpha trace or its tree gives as a dot file
// under /m, where the trace is written by an awk script that shares no code
// with HUVA; the PDB files are the proteins Debian's pymol-data installs,
// and their mmCIF forms are written by gemmi's own converter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_reader.h"
#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::runShell;
using huva::testing::Spawned;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

using namespace std::string_view_literals;

const fs::path PYMOL_DATA = "/usr/share/pymol";
// The pymol-data PDB files that hold C-alpha atoms, and those that hold none.
// names.pdb is a fragment of RNA, traced by its P atoms; odd01.pdb's one
// residue has its CA in a HETATM record.
const char* const PROTEINS[] = {
    "data/tut/1hpv.pdb",  "data/demo/1tii.pdb",       "data/demo/il2.pdb",  "data/demo/pept.pdb",
    "test/dat/3al1.pdb",  "test/dat/helix_amber.pdb", "test/dat/odd02.pdb", "test/dat/tiny.pdb",
    "test/dat/names.pdb", "test/dat/odd01.pdb"};
const char* const WITHOUT_CALPHA[] = {"test/dat/water.pdb", "data/chempy/water.pdb",
                                      "test/dat/small02.pdb"};

std::string commandOutput(const std::string& command, int& status) {
  const Spawned ended = runShell(command);
  status = ended.started ? ended.status : -1;
  return ended.output;
}

std::string quoted(const fs::path& path) {
  std::string text = "'";
  text += path.string();
  return text += "'";
}

// The C-alpha trace of `pdb` as the awk script writes it.
std::string awkTrace(const fs::path& pdb, const std::string& radius) {
  int status = -1;
  std::string dots = commandOutput(
      "awk -v radius=" + radius + " -f " + quoted(HUVA_CALPHA_AWK) + " " + quoted(pdb), status);
  EXPECT_EQ(0, status);
  return dots;
}

// Converts `input` (copied into `dir` as `name`) and returns the scene.
std::string sceneOf(const fs::path& dir, const std::string& name,
                    std::vector<std::string> options) {
  options.insert(options.end(), {"/i", name, "/o", "scene.pov", "/^"});
  ProgramRun run = runHuvaIn(dir, options);
  EXPECT_EQ(0, run.status) << name << "\n" << run.output;
  return readFile(dir / "scene.pov");
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

void requirePymolData() {
  ASSERT_TRUE(fs::exists(PYMOL_DATA / "data/tut/1hpv.pdb"))
      << "install pymol-data (apt-get install pymol-data)";
}

// Every protein gives the scene of its awk trace under /m: the same dots in
// the same order, the strands broken at the same places. /a changes every
// radius, and the trace has as many dots as the file has C-alpha atoms.
TEST(ConvertedInputTest, PymolProteinsGiveTheSceneOfTheirTrace) {
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  for (const char* name : PROTEINS) {
    SCOPED_TRACE(name);
    TempDir dir;
    fs::copy_file(PYMOL_DATA / name, dir.path() / "protein.pdb");
    for (const std::string radius : {"1.0", "2.75"}) {
      std::string trace = awkTrace(dir.path() / "protein.pdb", radius);
      ASSERT_FALSE(trace.empty());
      writeFile(dir.path() / "trace.huv", trace);
      std::vector<std::string> options = {"/u"};
      if (radius != "1.0") options.insert(options.end(), {"/a", radius});
      std::string fromPdb = sceneOf(dir.path(), "protein.pdb", options);
      std::string fromTrace = sceneOf(dir.path(), "trace.huv", {"/u", "/m"});
      EXPECT_EQ(fromTrace, fromPdb);
      // One sphere a C-alpha atom, each of the radius.
      std::size_t dots = count(trace, std::string(" ").append(radius).append("\n"));
      EXPECT_EQ(dots, count(fromPdb, "sphere {"));
      const std::string sixDecimals = radius == "1.0" ? "1.000000" : "2.750000";
      // A sphere's centre and radius end its line, which the sphere's brace
      // follows (or, for a model of one sphere, its texture).
      std::size_t radii = 0;
      for (std::size_t at = fromPdb.find(">, " + sixDecimals + "\n"); at != std::string::npos;
           at = fromPdb.find(">, " + sixDecimals + "\n", at + 1)) {
        const std::size_t next = fromPdb.find_first_not_of(' ', at + sixDecimals.size() + 4);
        if (next != std::string::npos && (fromPdb[next] == '}' || fromPdb[next] == 't')) ++radii;
      }
      EXPECT_EQ(dots, radii);
    }
  }
}

// A file of several models, MODEL records without ENDMDL, made from
// 1hpv.pdb: each model the protein moved 100 Å along x. The first is read,
// or the n-th by --model; --chains and --atoms choose within it.
TEST(ConvertedInputTest, OneModelOfAMultiModelFile) {
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  TempDir dir;
  std::string atoms, models;
  {
    std::istringstream lines(readFile(PYMOL_DATA / "data/tut/1hpv.pdb"));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0)
        atoms += line + "\n";
    }
  }
  for (int model = 1; model <= 3; ++model) {
    models += "MODEL     " + std::to_string(model) + "\n";
    std::istringstream lines(atoms);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.size() >= 54 && line.rfind("TER", 0) != 0) {
        char x[16];
        std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 100.0 * (model - 1));
        line.replace(30, 8, x);
      }
      models += line + "\n";
    }
  }
  writeFile(dir.path() / "models.pdb", models);
  writeFile(dir.path() / "first.pdb", atoms);
  auto trace = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"/i", "models.pdb", "/o", "models.huv.pov", "/^"});
    ProgramRun run = runHuvaIn(dir.path(), options);
    return run.output;
  };
  EXPECT_EQ(sceneOf(dir.path(), "first.pdb", {"/u"}), sceneOf(dir.path(), "models.pdb", {"/u"}));
  EXPECT_NE(std::string::npos, trace({}).find("C-alpha trace: 198 dots in 2 strands."));
  const std::string second = sceneOf(dir.path(), "models.pdb", {"/u", "--model", "2"});
  EXPECT_NE(std::string::npos, second.find("<116.")) << "model 2 lies 100 Å along x";
  EXPECT_EQ(std::string::npos, second.find("<16."));
  EXPECT_NE(std::string::npos,
            trace({"--model=3", "--chains", "B"}).find("C-alpha trace: 99 dots in 1 strand."));
  EXPECT_NE(std::string::npos, trace({"--atoms", "CB,CA"}).find("Atom trace: 198 dots in "));
  ProgramRun missing = runHuvaIn(dir.path(), {"/i", "models.pdb", "--model", "4", "/^"});
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.output.find("\nmodels.pdb: no model 4 in the file\n"))
      << missing.output;
}

// A real nucleic acid: pymol-data's RNA fragment names.pdb, traced by its
// P atoms (its first nucleotide has none), one strand, water left out.
TEST(ConvertedInputTest, ANucleicAcidByItsPhosphorus) {
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  TempDir dir;
  fs::copy_file(PYMOL_DATA / "test/dat/names.pdb", dir.path() / "rna.pdb");
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "rna.pdb", "/o", "rna.pov", "/u", "/^"});
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\n     Atom trace: 3 dots in 1 strand."))
      << run.output;
  const std::string scene = readFile(dir.path() / "rna.pov");
  EXPECT_NE(std::string::npos, scene.find("<8.059000, 100.752000, 36.556000>, 1.000000"));
}

TEST(ConvertedInputTest, StrandsBreakWhereChainsChange) {
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  TempDir dir;
  fs::copy_file(PYMOL_DATA / "data/tut/1hpv.pdb", dir.path() / "1HPV.PDB");
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "1HPV.PDB", "/o", "scene.pov", "/u"});
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\n     Reading PDB file: 1HPV.PDB"
                                               "\n     C-alpha trace: 198 dots in 2 strands."
                                               "\n     Generating output file: scene.pov"))
      << run.output;
  // Chains A and B, 99 residues each: two strands with nothing between.
  std::string scene = readFile(dir.path() / "scene.pov");
  EXPECT_EQ(2u + 1u, count(scene, "union {"));
}

// gemmi's own converter writes each protein as mmCIF (where it can: it
// refuses 1hpv.pdb's columns 73-80); the mmCIF gives the PDB's scene.
TEST(ConvertedInputTest, MmcifFormsGiveTheSameScene) {
  if (!HUVA_MMCIF) GTEST_SKIP() << "built without mmCIF input (-DHUVA_MMCIF=OFF)";
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  int converted = 0;
  for (const char* name : PROTEINS) {
    SCOPED_TRACE(name);
    TempDir dir;
    fs::copy_file(PYMOL_DATA / name, dir.path() / "protein.pdb");
    int status = -1;
    commandOutput("cd " + quoted(dir.path()) + " && gemmi convert protein.pdb protein.cif 2>&1",
                  status);
    if (status != 0) continue;
    ++converted;
    EXPECT_EQ(sceneOf(dir.path(), "protein.pdb", {"/u"}),
              sceneOf(dir.path(), "protein.cif", {"/u"}));
  }
  EXPECT_GE(converted, 5) << "is gemmi installed? (apt-get install gemmi)";
}

struct FaultCase {
  const char* name;
  std::string bytes;
  std::string console;  // after "Reading ... file: NAME"
};

const std::string VERDICT =
    "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";

// A faulty file is reported with its lines and status 1, and no output is
// made at all.
TEST(ConvertedInputTest, FaultyFilesLeaveNoOutput) {
  const FaultCase cases[] = {
      {"broken.pdb",
       "ATOM      1  CA  ALA A   1       1.000   2.000   3.000\n"
       "ATOM      2  CA  GLY A   2       x.000   2.000   3.000\n",
       "\nbroken.pdb, line 2: the X coordinate (columns 31-38) is not a number: 'x.000'"},
      {"none.ent", "HETATM    1  O   HOH A   1       1.000   2.000   3.000\n",
       "\nnone.ent: no atom CA or P of a polymer residue in the first model"},
      {"broken.cif", "data_X\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n",
       "\nbroken.cif, line 2: not readable as mmCIF: Wrong number of values in the loop"},
      {"missing.swc", "1 1 0 0 0 1 -1\n2 3 1 0 0 1 5\n",
       "\nmissing.swc, line 2: parent 5 of sample 2 does not exist"},
      {"later.swc", "1 1 0 0 0 1 -1\n2 3 1 0 0 1 3\n3 3 2 0 0 1 1\n",
       "\nlater.swc, line 2: parent 3 of sample 2 comes later, on line 3"},
      {"twice.swc", "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n2 3 2 0 0 1 1\n",
       "\ntwice.swc, line 3: sample number 2 is already used on line 2"},
      // The file's bytes that are not printable ASCII reach the console as
      // \\xNN, a NUL in mmCIF as the character it is, on its line.
      {"bytes.swc", std::string("1 1 0 0 0 1 -1\n2 3 a\0\xc3\xa9 0 0 1 1\n"sv),
       "\nbytes.swc, line 2: the X coordinate is not a number below 1e150: 'a\\x00\\xc3\\xa9'"},
      {"nul.cif", std::string("data_X\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n2\0\n"sv),
       "\nnul.cif, line 6: not readable as mmCIF: the character \\x00 is not allowed"},
      {"six.swc", "1 1 0 0 0 1 -1\n2 3 1 0 0 1\n",
       "\nsix.swc, line 2: expected 7 fields (sample number, type, X, Y, Z, radius, parent), "
       "found 6"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HUVA_MMCIF && std::string(c.name).find(".cif") != std::string::npos) continue;
    TempDir dir;
    writeFile(dir.path() / c.name, c.bytes);
    ProgramRun run = runHuvaIn(dir.path(), {"/i", c.name, "/o", "scene.pov", "/^"});
    EXPECT_EQ(1, run.status);
    std::string kind = std::string(c.name).find(".swc") != std::string::npos   ? "SWC"
                       : std::string(c.name).find(".cif") != std::string::npos ? "mmCIF"
                                                                               : "PDB";
    std::string expected = "\n     Reading ";
    expected.append(kind).append(" file: ").append(c.name).append(c.console).append(VERDICT);
    EXPECT_EQ(expected, run.output);
    EXPECT_FALSE(fs::exists(dir.path() / "scene.pov"));
  }
}

// The sections of a small tree, with the dots of their branch points shared
// and the soma drawn once, give the scene of the same strands written by
// hand, under every form.
TEST(ConvertedInputTest, SwcTreeGivesTheSceneOfItsSections) {
  TempDir dir;
  writeFile(dir.path() / "cell.swc",
            "# soma, a forked dendrite and an axon\n"
            "1 1 0 0 0 5 -1\n2 3 10 0 0 2 1\n3 3 20 0 0 1.5 2\n4 3 30 5 0 1 3\n"
            "5 3 40 10 0 0.5 4\n6 3 30 -5 0 1 3\n7 2 -10 0 0 1 1\n8 2 -20 0 0 1 7\n");
  writeFile(dir.path() / "sections.huv",
            "0 0 0 5\n"
            "\n5 0 0 2\n10 0 0 2\n20 0 0 1.5\n"
            "\n20 0 0 1.5\n30 5 0 1\n40 10 0 0.5\n"
            "\n20 0 0 1.5\n30 -5 0 1\n"
            "\n-5 0 0 1\n-10 0 0 1\n-20 0 0 1\n");
  for (std::vector<std::string> form : {std::vector<std::string>{}, {"/u"}, {"/v"}, {"/x"}}) {
    std::vector<std::string> apart = form;
    apart.push_back("/m");
    EXPECT_EQ(sceneOf(dir.path(), "sections.huv", apart), sceneOf(dir.path(), "cell.swc", form));
  }
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "cell.swc", "/o", "scene.pov", "/^"});
  EXPECT_NE(std::string::npos, run.output.find("\n     8 samples: 12 dots in 5 strands."))
      << run.output;
}

// One sample is one, not "1 samples".
TEST(ConvertedInputTest, OneSampleIsCountedInTheSingular) {
  TempDir dir;
  writeFile(dir.path() / "one.swc", "1 1 0 0 0 5 -1\n");
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "one.swc", "/o", "scene.pov", "/^"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.output.find("\n     1 sample: 1 dot in 1 strand."))
      << run.output;
}

// Under /e the colour key of a protein strand is its chain, of an SWC
// section its type: chains A B A (a gap in A) take colours 1 2 1, and SWC
// types 1, 3 and 4 the palette's colours 1, 3 and 4, the soma's once.
TEST(ConvertedInputTest, ColourKeysAreChainsAndSwcTypes) {
  TempDir dir;
  auto atom = [](int serial, char chain, int residue, double x) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n", serial,
                  chain, residue, x, 0.0, 0.0);
    return std::string(line);
  };
  writeFile(dir.path() / "chains.pdb", atom(1, 'A', 1, 0) + atom(2, 'A', 2, 3.8) +
                                           atom(3, 'B', 1, 10) + atom(4, 'B', 2, 13.8) +
                                           atom(5, 'A', 9, 20) + atom(6, 'A', 10, 23.8) + "END\n");
  const std::string protein = sceneOf(dir.path(), "chains.pdb", {"/u", "/e"});
  const std::size_t first = protein.find("texture { YourTexture_1 }");
  const std::size_t second = protein.find("texture { YourTexture_2 }");
  ASSERT_NE(std::string::npos, first);
  ASSERT_NE(std::string::npos, second);
  EXPECT_LT(first, second);
  EXPECT_NE(std::string::npos, protein.find("texture { YourTexture_1 }", second)) << protein;
  EXPECT_EQ(std::string::npos, protein.find("YourTexture_3 }"));

  writeFile(dir.path() / "cell.swc",
            "# soma, a dendrite, an apical dendrite\n"
            "1 1 0 0 0 2 -1\n2 3 5 0 0 1 1\n3 3 9 0 0 0.5 2\n4 4 0 6 0 1 1\n5 4 0 9 0 0.5 4\n");
  const std::string neuron = sceneOf(dir.path(), "cell.swc", {"/u", "/e"});
  EXPECT_EQ(std::string::npos, neuron.find("YourTexture_2 }")) << neuron;
  EXPECT_EQ(1u, count(neuron, "texture { YourTexture_1 }")) << neuron;
  EXPECT_NE(std::string::npos, neuron.find("texture { YourTexture_3 }")) << neuron;
  EXPECT_NE(std::string::npos, neuron.find("texture { YourTexture_4 }")) << neuron;
}

// A .glb names each protein strand's node by its chain, numbered where a
// chain has several strands; a strand without a chain by its number.
TEST(ConvertedInputTest, MeshNodesNameTheirChain) {
  TempDir dir;
  auto atom = [](char chain, int residue, double x) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n", residue,
                  chain, residue, x, 0.0, 0.0);
    return std::string(line);
  };
  writeFile(dir.path() / "chains.pdb", atom('A', 1, 0) + atom('A', 2, 3.8) + atom('A', 3, 20) +
                                           atom('B', 1, 40) + atom(' ', 1, 60) + "END\n");
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "chains.pdb", "/o", "p.glb", "/n", "P", "/^"});
  ASSERT_EQ(0, run.status) << run.output;
  namespace mesh = huva::testing::mesh;
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "p.glb"));
  const mesh::Json& nodes = glb.json["nodes"];
  std::vector<std::string> names;
  for (std::size_t i = 0; i < nodes[0]["children"].size(); ++i) {
    names.push_back(nodes[nodes[0]["children"][i].integer()]["name"].text);
  }
  EXPECT_EQ((std::vector<std::string>{"P_A_1", "P_A_2", "P_B", "P_4"}), names);
}

TEST(ConvertedInputTest, PdbFilesWithoutCalphaAtoms) {
  ASSERT_NO_FATAL_FAILURE(requirePymolData());
  for (const char* name : WITHOUT_CALPHA) {
    TempDir dir;
    fs::copy_file(PYMOL_DATA / name, dir.path() / "x.pdb");
    ProgramRun run = runHuvaIn(dir.path(), {"/i", "x.pdb", "/o", "scene.pov", "/^"});
    EXPECT_EQ(1, run.status) << name;
    EXPECT_NE(std::string::npos,
              run.output.find("x.pdb: no atom CA or P of a polymer residue in the first model"))
        << name;
  }
}

// A name that cannot be read (a folder) is a read error, as for a dot file.
TEST(ConvertedInputTest, AnUnreadableInputIsAReadError) {
  for (const char* name : {"folder.pdb", "folder.cif", "folder.swc"}) {
    if (!HUVA_MMCIF && std::string(name) == "folder.cif") continue;
    TempDir dir;
    fs::create_directory(dir.path() / name);
    ProgramRun run = runHuvaIn(dir.path(), {"/i", name, "/o", "scene.pov", "/^"});
    EXPECT_EQ(1, run.status) << name;
    EXPECT_NE(std::string::npos, run.output.find("\nError reading input file\nProgram aborting\n"))
        << run.output;
    EXPECT_FALSE(fs::exists(dir.path() / "scene.pov"));
  }
}

TEST(ConvertedInputTest, CloseChainAndAtomRadiusRefusals) {
  TempDir dir;
  ProgramRun run = runHuvaIn(dir.path(), {"/c", "/i", "x.swc"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("\nSorry, /c cannot be used with PDB, mmCIF or SWC input\n", run.output);
  run = runHuvaIn(dir.path(), {"/a", "0", "/i", "x.pdb"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("\nSorry, the atom radius (/a) must be a number above 0 and below 1e150\n", run.output);
}

}  // namespace
