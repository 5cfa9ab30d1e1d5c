// The mesh forms seen from outside: the built program writes .glb, .ply and
// .stl files that a small independent reader finds well formed, closed and
// consistent with each other; refusals and the forms' limits are stated with
// their exact texts and statuses, and leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "console_texts.h"
#include "folder_snapshot.h"
#include "launch.h"
#include "mesh_reader.h"
#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;
namespace text = huva::testing::console;
namespace mesh = huva::testing::mesh;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::runShell;
using huva::testing::Spawned;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const std::string FINENESS_REFUSAL =
    "\nSorry, the fineness (/r) must be a whole number from 3 to 256\n";
const std::string MESH_REFUSAL =
    "\nSorry, a .glb, .ply, .stl or .html output is a mesh: /u, /v, /w and /x do not apply\n";
const std::string GLB_LIMIT =
    "\nSorry, the mesh would be larger than the 4 GiB a .glb file can hold; a lower fineness "
    "(/r) makes it smaller\n";
const std::string PLY_LIMIT =
    "\nSorry, the mesh would have more than the 2147483647 vertices a .ply file can number; a "
    "lower fineness (/r) makes it smaller\n";
const std::string STL_LIMIT =
    "\nSorry, the mesh would have more than the 4294967295 triangles a .stl file can count; a "
    "lower fineness (/r) makes it smaller\n";
const std::string PAGE_LIMIT =
    "\nSorry, the page would be larger than the 512 MiB a browser can hold; a lower fineness "
    "(/r) makes it smaller\n";
const std::string COORDINATE_LIMIT =
    "\nSorry, the mesh reaches coordinates beyond the 32-bit numbers of a .glb, .ply or .stl "
    "file\n";

const char* const STRANDS =
    "; three strands: a taper both ways, a vertical piece, a lone dot\n"
    "0 0 0 1\n"
    "3 0 0 0.5\n"
    "3 3 0 1\n"
    "\n"
    "6 0 0 1\n"
    "6 4 0 1\n"
    "6 4 0.0 1\n"
    "\n"
    "9 9 9 0.7\n";

// Degenerate connectors: the same point written twice, a taper whose small
// sphere lies inside the big one, a dot of radius 0 (a cone tip) and a
// negative radius.
const char* const DEGENERATE =
    "0 0 0 1\n"
    "0 0 0.0 2\n"
    "0 0 0.5 0.2\n"
    "0 0 4 0\n"
    "0 3 4 -1\n";

// Neurites on a soma, a strand of one dot: the soma leaves out its part
// inside the first sphere of the thicker neurite (at +x, where the soma's
// box shrinks) after its counts were taken whole.
const char* const SOMA =
    "0 0 0 4\n"
    "\n"
    "0 4 0 1.5\n"
    "0.5 8 0 1.3\n"
    "\n"
    "4 0 0 2\n"
    "8 1 0 1\n";

// Two branches from the last dot of a trunk, thinner than it: the first
// takes the dot's sphere over and leaves out of that zone what the
// second's first cone covers, at -y, where its zone's middle reaches
// further than its ends and the first branch's box shrinks.
const char* const SIBLINGS =
    "0 0 0 0.6\n"
    "4 0 0 1\n"
    "\n"
    "4 0 0 1\n"
    "7 0.5 0 0.8\n"
    "\n"
    "4 0 0 1\n"
    "4 -3 0 0.8\n";

struct MeshCase {
  const char* what;
  const char* dots;
  std::vector<std::string> options;
  std::size_t strands;  // strands that hold triangles
  friend void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.what; }
};

const MeshCase CASES[] = {
    {"strands bridged", STRANDS, {}, 3},
    {"strands apart (/m)", STRANDS, {"/m"}, 3},
    {"a soma cut by its neurites (/m)", SOMA, {"/m"}, 3},
    {"sibling branches (/m)", SIBLINGS, {"/m"}, 3},
    {"closed chain (/c)", STRANDS, {"/c"}, 3},
    {"spheres only (/p)", STRANDS, {"/p"}, 3},
    {"connectors only (/t) with a bridge into the lone dot", STRANDS, {"/t"}, 3},
    {"connectors only apart: the lone dot holds nothing", STRANDS, {"/t", "/m"}, 2},
    {"cylinders only (/c1)", STRANDS, {"/c1"}, 3},
    {"coarsest (/r 3)", STRANDS, {"/r", "3"}, 3},
    {"odd fineness, attached (/r7)", STRANDS, {"/r7"}, 3},
    {"degenerate connectors", DEGENERATE, {}, 1},
    {"degenerate connectors as cylinders", DEGENERATE, {"/c1"}, 1},
    {"one dot", "1 2 3 0.5\n", {}, 1},
    {"a named model", STRANDS, {"/n", "Knot \"A\""}, 3},
};

std::vector<std::string> withOutput(std::vector<std::string> args, const std::string& name) {
  args.insert(args.begin(), {"/o", name});
  return args;
}

double length(const mesh::Point& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

class MeshFiles : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshFiles, AreWellFormedClosedAndAgree) {
  const MeshCase& c = GetParam();
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", c.dots);
  for (const char* name : {"m.glb", "m.ply", "m.stl"}) {
    ProgramRun run = runHuvaIn(dir.path(), withOutput(c.options, name));
    ASSERT_EQ(0, run.status) << name << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find(text::THANKS)) << name;
  }
  std::string modelName = "YourThing";
  for (std::size_t i = 0; i + 1 < c.options.size(); ++i) {
    if (c.options[i] == "/n") modelName = c.options[i + 1];
  }

  // glTF: a node named after the model holding one node and mesh per strand.
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "m.glb"));
  const mesh::Json& doc = glb.json;
  EXPECT_EQ(2u, glb.version);
  EXPECT_EQ("2.0", doc["asset"]["version"].text);
  const mesh::Json& nodes = doc["nodes"];
  const mesh::Json& model = nodes[doc["scenes"][doc["scene"].integer()]["nodes"][0].integer()];
  EXPECT_EQ(modelName, model["name"].text);
  ASSERT_EQ(c.strands, model["children"].size());
  ASSERT_EQ(c.strands, doc["meshes"].size());
  EXPECT_EQ(glb.bin.size(), doc["buffers"][0]["byteLength"].integer());
  const mesh::Json& colour = doc["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"];
  EXPECT_EQ(0.556863, colour[0].number);
  EXPECT_EQ(0.419608, colour[1].number);
  EXPECT_EQ(0.137255, colour[2].number);
  EXPECT_EQ(0.0, doc["materials"][0]["pbrMetallicRoughness"]["metallicFactor"].number);
  EXPECT_EQ("perspective", doc["cameras"][0]["type"].text);
  // The complete scene's view for a 4:3 picture, and its key and fill
  // lights at the strength Blender's importer reads as a sun of 1 W/m^2.
  EXPECT_EQ(static_cast<double>(4.0f / 3.0f),
            doc["cameras"][0]["perspective"]["aspectRatio"].number);
  const mesh::Json& lights = doc["extensions"]["KHR_lights_punctual"]["lights"];
  ASSERT_EQ(2u, lights.size());
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ("directional", lights[i]["type"].text);
  EXPECT_EQ(683.0, lights[0]["intensity"].number);
  EXPECT_EQ(0.4 * 683.0, lights[1]["intensity"].number);

  std::uint64_t glbVertices = 0, glbTriangles = 0;
  std::string previousName;
  for (std::size_t s = 0; s < c.strands; ++s) {
    const mesh::Json& node = nodes[model["children"][s].integer()];
    const std::string& name = node["name"].text;
    EXPECT_EQ(0u, name.rfind(modelName + "_", 0)) << name;
    EXPECT_LT(previousName.size() <= name.size() ? previousName : "", name);
    previousName = name;
    const mesh::IndexedMesh m = mesh::glbMesh(glb, node["mesh"].integer());
    glbVertices += m.positions.size();
    glbTriangles += m.triangles.size();
    EXPECT_EQ(0u, mesh::badEdges(m.triangles)) << name;
    for (const mesh::Triangle& t : m.triangles) {
      for (std::uint32_t v : t) ASSERT_LT(v, m.positions.size());
    }
    for (const mesh::Point& n : m.normals) EXPECT_NEAR(1.0, length(n), 1e-6);
    // POSITION's bounds are exactly the stored values' bounds.
    const mesh::Json& accessor =
        doc["accessors"]
           [doc["meshes"][node["mesh"].integer()]["primitives"][0]["attributes"]["POSITION"]
                .integer()];
    for (int axis = 0; axis < 3; ++axis) {
      float lo = m.positions[0][axis], hi = lo;
      for (const mesh::Point& p : m.positions) {
        lo = std::min(lo, p[axis]);
        hi = std::max(hi, p[axis]);
      }
      EXPECT_EQ(static_cast<double>(lo), accessor["min"][axis].number) << name << " axis " << axis;
      EXPECT_EQ(static_cast<double>(hi), accessor["max"][axis].number) << name << " axis " << axis;
    }
  }

  // PLY: the same vertices and triangles, indexed over the whole file.
  const mesh::Ply ply = mesh::readPly(readFile(dir.path() / "m.ply"));
  EXPECT_EQ(glbVertices, ply.vertices);
  EXPECT_EQ(glbTriangles, ply.faces);
  EXPECT_EQ(0u, mesh::badEdges(ply.mesh.triangles));
  for (const mesh::Triangle& t : ply.mesh.triangles) {
    for (std::uint32_t v : t) ASSERT_LT(v, ply.vertices);
  }
  for (const mesh::Point& n : ply.mesh.normals) EXPECT_NEAR(1.0, length(n), 1e-6);

  // STL: the same triangles, each with the unit normal its corners turn to.
  std::string header;
  const std::vector<mesh::StlTriangle> stl = mesh::readStl(readFile(dir.path() / "m.stl"), &header);
  EXPECT_NE(0u, header.rfind("solid", 0)) << "a binary STL header must not start with solid";
  ASSERT_EQ(glbTriangles, stl.size());
  for (const mesh::StlTriangle& t : stl) {
    EXPECT_NEAR(1.0, length(t.normal), 1e-6);
    const auto& [a, b, cc] = t.corners;
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {cc[0] - a[0], cc[1] - a[1], cc[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    EXPECT_GT(n[0] * t.normal[0] + n[1] * t.normal[1] + n[2] * t.normal[2], 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, MeshFiles, ::testing::ValuesIn(CASES));

// ---------------------------------------------------------------- colours

// Under /e each strand takes its palette colour: a material per colour in a
// .glb (linear, as glTF's base colour is), a colour per vertex in a .ply
// (8-bit sRGB, as PLY readers take it).
TEST(MeshForms, ColoursPerStrandInGlbAndPly) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "e.glb", "/e"}).status);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "e.ply", "/e"}).status);
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "e.glb"));
  const mesh::Json& materials = glb.json["materials"];
  ASSERT_EQ(3u, materials.size());
  EXPECT_EQ("YourTexture_1", materials[0]["name"].text);
  EXPECT_EQ("YourTexture_3", materials[2]["name"].text);
  for (std::size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(m, glb.json["meshes"][m]["primitives"][0]["material"].integer());
  }
  // Orange, 230 159 0 in sRGB.
  const mesh::Json& orange = materials[0]["pbrMetallicRoughness"]["baseColorFactor"];
  EXPECT_NEAR(0.7913, orange[0].number, 1e-4);
  EXPECT_NEAR(0.3467, orange[1].number, 1e-4);
  EXPECT_EQ(0.0, orange[2].number);

  const mesh::Ply ply = mesh::readPly(readFile(dir.path() / "e.ply"));
  ASSERT_EQ(ply.vertices, ply.colours.size());
  EXPECT_EQ((std::array<int, 3>{230, 159, 0}), ply.colours.front());
  EXPECT_EQ((std::array<int, 3>{0, 158, 115}), ply.colours.back());  // bluish green, strand 3
  EXPECT_EQ(0u, mesh::badEdges(ply.mesh.triangles));

  // Without /e: YourTexture alone, and no colours.
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "plain.ply"}).status);
  EXPECT_TRUE(mesh::readPly(readFile(dir.path() / "plain.ply")).colours.empty());
}

// ---------------------------------------------------------------- no dots

TEST(MeshForms, ADotFileWithoutDotsGivesAValidEmptyFileAndTheUsualStatus) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", "; nothing but a comment\n\n");
  for (const char* name : {"e.glb", "e.ply", "e.stl"}) {
    ProgramRun run = runHuvaIn(dir.path(), {"/o", name});
    EXPECT_EQ(0, run.status) << name;
    EXPECT_NE(std::string::npos, run.output.find(text::NO_DATA + text::THANKS)) << run.output;
  }
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "e.glb"));
  EXPECT_FALSE(glb.hasBin);
  EXPECT_EQ("2.0", glb.json["asset"]["version"].text);
  EXPECT_EQ(1u, glb.json["scenes"].size());
  EXPECT_FALSE(glb.json["scenes"][0].has("nodes"));
  EXPECT_FALSE(glb.json.has("buffers"));
  const mesh::Ply ply = mesh::readPly(readFile(dir.path() / "e.ply"));
  EXPECT_EQ(0u, ply.vertices);
  EXPECT_EQ(0u, ply.faces);
  EXPECT_TRUE(mesh::readStl(readFile(dir.path() / "e.stl")).empty());
}

// ---------------------------------------------------------------- names and text options

TEST(MeshForms, TheNameChoosesTheFormInAnyCaseAndOtherNamesKeepTheText) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "a.glb"}).status);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "b.GlB"}).status);
  EXPECT_EQ(readFile(dir.path() / "a.glb"), readFile(dir.path() / "b.GlB"));
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "c.PLY"}).status);
  EXPECT_NO_THROW(mesh::readPly(readFile(dir.path() / "c.PLY")));
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "d.Stl"}).status);
  EXPECT_NO_THROW(mesh::readStl(readFile(dir.path() / "d.Stl")));

  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "scene.pov"}).status);
  const std::string pov = readFile(dir.path() / "scene.pov");
  for (const char* name : {"x.glb.pov", "glb", "x.glbx", "x_stl", "x.ply~"}) {
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", name, "/r", "5"}).status) << name;
    EXPECT_EQ(pov, readFile(dir.path() / name)) << name;
  }
}

TEST(MeshForms, OptionsThatOnlyShapeTextChangeNothingInAMesh) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  for (const char* ending : {".glb", ".ply", ".stl"}) {
    const std::string plain = std::string("plain") + ending;
    const std::string shaped = std::string("shaped") + ending;
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", plain}).status);
    ASSERT_EQ(0,
              runHuvaIn(dir.path(), {"/o", shaped, "/s", "/d", "/b", "/sc", "/3", "/f", "5", "/k"})
                  .status);
    EXPECT_EQ(readFile(dir.path() / plain), readFile(dir.path() / shaped)) << ending;
  }
}

// A pipe cannot be written at two places: the second run of a .glb or .ply
// (the indices, the faces) waits in a scratch file and follows the first.
TEST(MeshForms, APipeGetsTheSameBytesAsAFile) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  for (const char* ending : {".glb", ".ply", ".stl"}) {
    const std::string file = std::string("file") + ending;
    const std::string pipe = std::string("pipe") + ending;
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", file}).status);
    ASSERT_EQ(0, ::mkfifo((dir.path() / pipe).c_str(), 0600));
    std::string received;
    std::thread reader([&] { received = readFile(dir.path() / pipe); });
    ProgramRun run = runHuvaIn(dir.path(), {"/o", pipe});
    reader.join();
    EXPECT_EQ(0, run.status) << ending;
    EXPECT_EQ(readFile(dir.path() / file), received) << ending;
  }
}

// A full disk is a write error in both runs of the file, not a success, on
// one thread and on several (where the writer, and the second run, have
// threads of their own).
TEST(MeshForms, AFullDiskIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const char* threads : {"1", "4"}) {
    TempDir dir;
    writeFile(dir.path() / "HUVA.HUV", STRANDS);
    for (const char* name : {"full.glb", "full.ply", "full.stl", "full.html"}) {
      fs::create_symlink("/dev/full", dir.path() / name);
      ProgramRun run = runHuvaIn(dir.path(), {"--threads", threads, "/o", name, "/^"});
      EXPECT_EQ(1, run.status) << name << " on " << threads;
      ASSERT_GE(run.output.size(), text::WRITE_ERROR.size());
      EXPECT_EQ(text::WRITE_ERROR,
                run.output.substr(run.output.size() - text::WRITE_ERROR.size()))
          << name << " on " << threads;
      EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << "the link is left as it was";
    }
  }
}

// Twelve helical strands of 300 dots, apart: work for every lane.
std::string twelveStrands() {
  std::string dots;
  for (int strand = 0; strand < 12; ++strand) {
    for (int i = 0; i < 300; ++i) {
      dots += std::to_string(strand * 40 + std::sin(i * 0.3) * 5) + " " +
              std::to_string(std::cos(i * 0.3) * 5) + " " + std::to_string(i * 0.4) + " " +
              (i % 3 == 0 ? "1.2" : "0.9") + "\n";
    }
    dots += "\n";
  }
  return dots;
}

// While the lanes count the strands, the pages of the parts counted are
// had ahead of their writes: the file then holds the bytes of one thread
// and no page beyond its end (which would stay with it), in every form.
TEST(MeshForms, PagesHadAheadEndWithTheFile) {
  TempDir dir;
  writeFile(dir.path() / "dots.huv", twelveStrands());
  for (const char* name : {"model.glb", "model.ply", "model.stl"}) {
    SCOPED_TRACE(name);
    const std::string one = std::string("one-") + name;
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"--threads", "1", "/i", "dots.huv", "/o", one}).status);
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"--threads", "8", "/i", "dots.huv", "/o", name}).status);
    EXPECT_EQ(readFile(dir.path() / one), readFile(dir.path() / name));
    struct stat status {};
    ASSERT_EQ(0, ::stat((dir.path() / name).c_str(), &status));
    // (and the few blocks a file system may count for the map of its
    // extents: a page beyond the end a part of the file counted twice
    // would be megabytes here)
    const off_t page = ::sysconf(_SC_PAGESIZE);
    EXPECT_LE(status.st_blocks * 512, (status.st_size + page - 1) / page * page + 16 * page);
  }
}

// Strands apart are made on lanes that write their runs at their places in
// a regular file. A write that fails there (a file size limit), or a read
// error while the lanes write (the writing pass's last read), ends as on one
// thread: the same console and status, and no scene file left.
TEST(MeshForms, AFailureWhileLanesWriteEndsAsOnOneThread) {
  const std::string dots = twelveStrands();
  const struct {
    const char* what;
    std::optional<rlim_t> fileSizeLimit;
    std::vector<std::string> environment;
    const std::string& told;
  } failures[] = {
      {"a file size limit", 256 * 1024, {}, text::WRITE_ERROR},
      {"a read error in the writing pass",
       {},
       {std::string("LD_PRELOAD=") + HUVA_FAULT_SHIM, "HUVA_SHIM_AT=3",
        "HUVA_SHIM_FAULT=read-end"},
       text::READ_ERROR},
  };
  for (const auto& failure : failures) {
    for (const char* name : {"model.glb", "model.ply", "model.stl"}) {
      std::string oneThread;
      for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string(failure.what) + ", " + name + " on " + threads);
        TempDir dir;
        writeFile(dir.path() / "dots.huv", dots);
        const auto before = snapshot(dir.path());
        huva::testing::Launch launch;
        // Quiet: the console is a file here too, under the same limit.
        launch.args = {"--threads", threads, "/^", "/i", "dots.huv", "/o", name, "/r", "12"};
        launch.fileSizeLimit = failure.fileSizeLimit;
        launch.environment = failure.environment;
        // Under AddressSanitizer a preloaded shim comes before its runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        launch.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                     ":verify_asan_link_order=0");
        const huva::testing::Ended run = huva::testing::launchIn(dir.path(), launch);
        EXPECT_EQ(1, run.status) << run.error;
        EXPECT_NE(std::string::npos, run.output.find(failure.told))
            << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 300));
        EXPECT_EQ(before, snapshot(dir.path())) << "no scene file is left";
        if (oneThread.empty()) {
          oneThread = run.output;
        } else {
          EXPECT_EQ(oneThread, run.output);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  const char* what;
  std::vector<std::string> args;
  std::string output;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }
};

class MeshRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Refused after the last argument, before any file is opened.
TEST_P(MeshRefusals, PrintTheTextWithStatus1AndOpenNoFile) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  const auto before = snapshot(dir.path());
  ProgramRun run = runHuvaIn(dir.path(), c.args);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(c.output, run.output);
  fs::remove(dir.path() / ".huva-stdout");
  EXPECT_EQ(before, snapshot(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MeshRefusals,
    ::testing::Values(
        RefusalCase{"fineness below 3", {"/r", "2"}, FINENESS_REFUSAL},
        RefusalCase{"fineness above 256", {"-R", "257"}, FINENESS_REFUSAL},
        RefusalCase{"fineness with a point", {"/r", "24.0"}, FINENESS_REFUSAL},
        RefusalCase{"fineness with a sign, taken whole", {"r", "+6"}, FINENESS_REFUSAL},
        RefusalCase{"fineness attached, not digits", {"/r6x"}, FINENESS_REFUSAL},
        RefusalCase{"a bare name starting with r", {"render.pov"}, FINENESS_REFUSAL},
        RefusalCase{
            "r as the last argument: an empty value", {"/o", "m.glb", "-r"}, FINENESS_REFUSAL},
        RefusalCase{"a later value replaces an earlier", {"/r", "6", "/r", "1"}, FINENESS_REFUSAL},
        RefusalCase{"fineness after /m with /c",
                    {"/m", "/c", "/r", "1"},
                    "\nSorry, you cannot combine the /m and /c parameters\n"},
        RefusalCase{"fineness after the fudge factor",
                    {"/r", "1", "/f1" + std::string(150, '0')},
                    "\nSorry, the fudge factor is out of range\n"},
        RefusalCase{"/u with a glTF name", {"/o", "m.glb", "/u"}, MESH_REFUSAL},
        RefusalCase{"/v with a PLY name in capitals", {"/v", "/o", "M.PLY"}, MESH_REFUSAL},
        RefusalCase{"/x with an attached STL name", {"/x", "/om.stl"}, MESH_REFUSAL},
        RefusalCase{"the fineness first", {"/o", "m.glb", "/u", "/r", "300"}, FINENESS_REFUSAL},
        RefusalCase{"/w with a glTF name", {"/w", "/o", "m.glb"}, MESH_REFUSAL},
        RefusalCase{
            "/w with /v before the mesh name",
            {"/w", "/v", "/o", "m.glb"},
            "\nSorry, /w writes a POV-Ray 3.7 scene and cannot be combined with /v or /x\n"},
        RefusalCase{"/e with an STL, which has no colours",
                    {"/e", "/o", "m.stl"},
                    "\nSorry, /e needs the /u or /w form, or a .glb, .ply or .html output\n"},
        RefusalCase{
            "/j with a mesh", {"/j", "/o", "m.ply"}, "\nSorry, /j needs the /u or /w form\n"}));

TEST(MeshForms, AcceptedFinenessSpellings) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", "0 0 0 1\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/r", "3"}, {"/R256"}, {"-r", "0024"}, {" r7"}}) {
    ProgramRun run = runHuvaIn(dir.path(), withOutput(args, "m.stl"));
    EXPECT_EQ(0, run.status) << args[0] << "\n" << run.output;
  }
  // The default is 24: a sphere of 528 triangles.
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "d.stl"}).status);
  EXPECT_EQ(528u, mesh::readStl(readFile(dir.path() / "d.stl")).size());
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "six.stl", "/r", "6"}).status);
  EXPECT_EQ(2u * 6 * 2, mesh::readStl(readFile(dir.path() / "six.stl")).size());
}

// ---------------------------------------------------------------- limits

struct LimitCase {
  const char* what;
  std::string name;
  int dots;
  std::string message;
  friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }
};

class MeshLimits : public ::testing::TestWithParam<LimitCase> {};

// The measuring pass finds the file too large before a byte of it is
// written: the refusal follows the "Generating" line and the file is gone.
TEST_P(MeshLimits, RefuseBeforeWritingAndLeaveNothing) {
  const LimitCase& c = GetParam();
  TempDir dir;
  std::string dots;
  for (int i = 0; i < c.dots; ++i) dots += std::to_string(3 * i) + " 0 0 1\n";
  writeFile(dir.path() / "HUVA.HUV", dots);
  // Spheres alone (/p): a skin of such a line would be a tenth of the size.
  ProgramRun run = runHuvaIn(dir.path(), {"/o", c.name, "/r", "256", "/p", "/^"});
  EXPECT_EQ(1, run.status);
  const std::string tail = text::generating(c.name) + c.message;
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(tail, run.output.substr(run.output.size() - tail.size()));
  EXPECT_FALSE(fs::exists(dir.path() / c.name));
}

INSTANTIATE_TEST_SUITE_P(Forms, MeshLimits,
                         ::testing::Values(
                             // 2,800 dots at /r 256: about 1.6 MB each, beyond 4 GiB.
                             LimitCase{"glTF beyond 4 GiB", "big.glb", 2800, GLB_LIMIT},
                             // 280 such dots: a .glb of 430 MB, a page of 573 MB.
                             LimitCase{"page beyond 512 MiB", "big.html", 280, PAGE_LIMIT},
                             // 66,100 spheres of 32,514 vertices and 65,024 triangles.
                             LimitCase{"PLY beyond 2^31 - 1 vertices", "big.ply", 66100, PLY_LIMIT},
                             LimitCase{"STL beyond 2^32 - 1 triangles", "big.stl", 66100,
                                       STL_LIMIT}));

TEST(MeshForms, CoordinatesBeyondFloat32AreRefusedInEveryForm) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", "0 0 0 1\n1" + std::string(39, '0') + " 0 0 1\n");  // 1e39
  for (const char* name : {"far.glb", "far.ply", "far.stl"}) {
    ProgramRun run = runHuvaIn(dir.path(), {"/o", name, "/^"});
    EXPECT_EQ(1, run.status) << name;
    const std::string tail = text::generating(name) + COORDINATE_LIMIT;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(tail, run.output.substr(run.output.size() - tail.size()));
    EXPECT_FALSE(fs::exists(dir.path() / name));
  }
}

// Dots within float32 whose .glb camera would stand beyond it (1.7e39 away,
// its far plane at 4.5e39), or whose camera stands within it but whose far
// plane does not (7.4e38 for dots at 1e38): every number of a .glb is a
// finite float32, so the .glb is refused as the coordinates would be. PLY and
// STL hold no camera and take the same dots.
TEST(MeshForms, AGlbWhoseCameraPassesFloat32IsRefused) {
  TempDir dir;
  for (const char* dots : {"-3.4e38 0 0 1\n3.4e38 0 0 1\n", "-1e38 0 0 1\n1e38 0 0 1\n"}) {
    writeFile(dir.path() / "HUVA.HUV", dots);
    ProgramRun run = runHuvaIn(dir.path(), {"/o", "far.glb", "/^"});
    EXPECT_EQ(1, run.status) << dots;
    const std::string tail = text::generating("far.glb") + COORDINATE_LIMIT;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(tail, run.output.substr(run.output.size() - tail.size())) << dots;
    EXPECT_FALSE(fs::exists(dir.path() / "far.glb")) << dots;
    for (const char* name : {"far.ply", "far.stl"}) {
      EXPECT_EQ(0, runHuvaIn(dir.path(), {"/o", name, "/^"}).status) << name << " " << dots;
    }
  }

  // Large but within: the camera's numbers are all finite.
  writeFile(dir.path() / "HUVA.HUV", "-1e37 0 0 1\n1e37 0 0 1\n");
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "wide.glb", "/^"}).status);
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "wide.glb"));
  const mesh::Json& camera = glb.json["nodes"][1];
  ASSERT_EQ("Camera", camera["name"].text);
  for (int i = 0; i < 3; ++i) {
    const double v = camera["translation"][i].number;
    EXPECT_TRUE(std::isfinite(static_cast<float>(v))) << v;
  }
  const mesh::Json& lens = glb.json["cameras"][0]["perspective"];
  EXPECT_TRUE(std::isfinite(static_cast<float>(lens["zfar"].number)));
  EXPECT_LT(lens["znear"].number, lens["zfar"].number);
}

// Every number a .glb's reader takes as a float32 is written as one, so that
// every reader holds the very numbers written: the camera's position and its
// planes, and under --compress each strand's dequantization. (An optimiser
// once folded the rounding of two such numbers side by side away.)
bool isFloat32(double v) {
  const volatile float f = static_cast<float>(v);  // kept from the optimiser, as in HUVA
  return f == v;
}

TEST(MeshForms, TheGlbCameraAndDequantizationAreFloat32Numbers) {
  TempDir dir;
  const std::string knot = std::string(HUVA_EXAMPLES_DIR) + "/knot.huv";
  const std::string protein = std::string(HUVA_EXAMPLES_DIR) + "/1hpv.pdb";
  for (const std::string& input : {knot, protein}) {
    for (bool compress : {false, true}) {
      if (compress && !HUVA_COMPRESS) continue;
      std::vector<std::string> args = {"/i", input, "/o", "m.glb", "/^"};
      if (compress) args.push_back("--compress");
      ASSERT_EQ(0, runHuvaIn(dir.path(), args).status) << input;
      const mesh::Json doc = mesh::readGlb(readFile(dir.path() / "m.glb")).json;
      const std::string what = input + (compress ? " --compress" : "");
      const mesh::Json& camera = doc["nodes"][1];
      ASSERT_EQ("Camera", camera["name"].text);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(isFloat32(camera["translation"][i].number)) << what << " translation " << i;
      }
      const mesh::Json& lens = doc["cameras"][0]["perspective"];
      for (const char* key : {"aspectRatio", "yfov", "znear", "zfar"}) {
        EXPECT_TRUE(isFloat32(lens[key].number)) << what << " " << key;
      }
      if (!compress) continue;
      const mesh::Json& model = doc["nodes"][0];
      for (std::size_t c = 0; c < model["children"].size(); ++c) {
        const mesh::Json& strand = doc["nodes"][model["children"][c].integer()];
        for (std::size_t i = 0; i < 3; ++i) {
          EXPECT_TRUE(isFloat32(strand["translation"][i].number)) << what << " strand " << c;
          EXPECT_TRUE(isFloat32(strand["scale"][i].number)) << what << " strand " << c;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- the page

std::string base64Decoded(const std::string& text) {
  static const std::string ALPHABET =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t v = ALPHABET.find(c);
    if (v == std::string::npos) return "not base64";
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return bytes;
}

// The page carries the very bytes of the .glb the same options write (its
// base64 streams across the writer's buffers, and ends with the padding the
// length asks for), and the model's name, escaped, as its title.
TEST(Page, CarriesTheGlbOfTheSameOptions) {
  const struct {
    const char* what;
    std::string dots;
    std::vector<std::string> options;
  } cases[] = {
      {"strands", STRANDS, {}},
      {"coloured, apart, fine", STRANDS, {"/e", "/m", "/r", "100"}},
      {"spheres only, a named model", STRANDS, {"/p", "/n", "<Knot> & \"A\""}},
      {"no dots", "; nothing\n", {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.path() / "HUVA.HUV", c.dots);
    ASSERT_EQ(0, runHuvaIn(dir.path(), withOutput(c.options, "m.glb")).status) << c.what;
    ProgramRun run = runHuvaIn(dir.path(), withOutput(c.options, "m.HTML"));
    ASSERT_EQ(0, run.status) << c.what << "\n" << run.output;
    const std::string page = readFile(dir.path() / "m.HTML");
    const std::string open = "<script id=\"huva-model\" type=\"model/gltf-binary\">";
    const std::size_t from = page.find(open);
    ASSERT_NE(std::string::npos, from) << c.what;
    const std::size_t to = page.find("</script>", from);
    const std::string text = page.substr(from + open.size(), to - from - open.size());
    const std::string glb = readFile(dir.path() / "m.glb");
    EXPECT_EQ((glb.size() + 2) / 3 * 4, text.size()) << c.what;
    EXPECT_TRUE(base64Decoded(text) == glb) << c.what;
    EXPECT_EQ(0u, page.rfind("<!DOCTYPE html>\n", 0)) << c.what;
    EXPECT_EQ("</html>\n", page.substr(page.size() - 8)) << c.what;
  }
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "m.html", "/n", "<Knot> & \"A\""}).status);
  EXPECT_NE(std::string::npos, readFile(dir.path() / "m.html")
                                   .find("<title>&lt;Knot&gt; &amp; &quot;A&quot;</title>"));
}

// The page holds the three.js modules it imports and nothing it would fetch:
// every URL in it is a data: URL.
TEST(Page, NamesNoUrlButDataUrls) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "m.html"}).status);
  const std::string page = readFile(dir.path() / "m.html");
  for (const char* scheme : {"http:", "https:", "file:", "//"}) {
    EXPECT_EQ(std::string::npos, page.find(std::string("\"") + scheme)) << scheme;
    EXPECT_EQ(std::string::npos, page.find(std::string("'") + scheme)) << scheme;
  }
  for (const char* module : {"\"three\": \"data:text/javascript;base64,",
                             "\"huva/GLTFLoader.js\": \"data:text/javascript;base64,",
                             "\"huva/BufferGeometryUtils.js\": \"data:text/javascript;base64,",
                             "\"huva/OrbitControls.js\": \"data:text/javascript;base64,",
                             "\"huva/meshopt_decoder.js\": \"data:text/javascript;base64,"}) {
    EXPECT_NE(std::string::npos, page.find(module)) << module;
  }
}

// ---------------------------------------------------------------- --compress

const std::string COMPRESS_REFUSAL =
    "\nSorry, --compress must be given to a HUVA built with meshoptimizer (apt-get install "
    "libmeshoptimizer-dev, then build it again)\n";

// A protein's .glb compressed: at most 40% of the plain file, every position
// quantized to 16 bits under its strand node's scale, every primitive within
// 16-bit indices, and both extensions required. A build without
// meshoptimizer refuses the option before opening any file.
TEST(Compress, QuantizesAndShrinksAProtein) {
  TempDir dir;
  const std::string protein = std::string(HUVA_EXAMPLES_DIR) + "/1hpv.pdb";
  ProgramRun run = runHuvaIn(dir.path(), {"/i", protein, "/o", "c.glb", "--compress", "/^"});
  if (!HUVA_COMPRESS) {
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(COMPRESS_REFUSAL, run.output);
    EXPECT_FALSE(fs::exists(dir.path() / "c.glb"));
    return;
  }
  ASSERT_EQ(0, run.status) << run.output;
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/i", protein, "/o", "p.glb", "/^"}).status);
  const std::uintmax_t plain = fs::file_size(dir.path() / "p.glb");
  const std::uintmax_t compressed = fs::file_size(dir.path() / "c.glb");
  std::printf("1hpv: %ju bytes plain, %ju compressed (%.1f%%)\n", plain, compressed,
              100.0 * static_cast<double>(compressed) / static_cast<double>(plain));
  EXPECT_LE(compressed * 100, plain * 40);

  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "c.glb"));
  const mesh::Json& doc = glb.json;
  ASSERT_EQ(2u, doc["extensionsRequired"].size());
  EXPECT_EQ("KHR_mesh_quantization", doc["extensionsRequired"][0].text);
  EXPECT_EQ("EXT_meshopt_compression", doc["extensionsRequired"][1].text);
  EXPECT_EQ(glb.bin.size(), doc["buffers"][0]["byteLength"].integer());
  const mesh::Json& meshes = doc["meshes"];
  const mesh::Json& accessors = doc["accessors"];
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    for (std::size_t p = 0; p < meshes[m]["primitives"].size(); ++p) {
      const mesh::Json& primitive = meshes[m]["primitives"][p];
      const mesh::Json& position = accessors[primitive["attributes"]["POSITION"].integer()];
      EXPECT_EQ(5123u, position["componentType"].integer());
      EXPECT_LE(position["count"].integer(), 65536u);
      for (int a = 0; a < 3; ++a) EXPECT_LE(position["max"][a].number, 65535.0);
      EXPECT_EQ(5120u, accessors[primitive["attributes"]["NORMAL"].integer()]["componentType"]
                           .integer());
      EXPECT_EQ(5123u, accessors[primitive["indices"].integer()]["componentType"].integer());
    }
  }
  // Under the model node, every strand node carries its dequantization.
  const mesh::Json& nodes = doc["nodes"];
  for (std::size_t c = 0; c < nodes[0]["children"].size(); ++c) {
    EXPECT_EQ(3u, nodes[nodes[0]["children"][c].integer()]["scale"].size());
  }
}

// --compress takes no value, and changes nothing in the forms it does not
// shape (a PLY here).
TEST(Compress, TakesNoValueAndLeavesOtherFormsAlone) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ProgramRun run = runHuvaIn(dir.path(), {"/o", "m.glb", "--compress=yes"});
  EXPECT_EQ(1, run.status);
  EXPECT_FALSE(fs::exists(dir.path() / "m.glb"));
  if (!HUVA_COMPRESS) return;
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "a.ply"}).status);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/o", "b.ply", "--compress"}).status);
  EXPECT_TRUE(readFile(dir.path() / "a.ply") == readFile(dir.path() / "b.ply"));
}

// ---------------------------------------------------------------- admesh

// admesh's statistics for an STL file, or empty when it cannot be run.
std::string admeshReport(const fs::path& stl) {
  const Spawned ended = runShell("admesh '" + stl.string() + "' 2>&1");
  return ended.started && ended.status == 0 ? ended.output : std::string{};
}

// The number in the "Original" column of admesh's line that starts with `label`.
long admeshCount(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  const std::size_t colon = report.find(':', at);
  return std::stol(report.substr(colon + 1));
}

// The PLY and STL of the examples show admesh no open, non-manifold,
// backwards or degenerate edge: admesh joins the facets by their corners,
// as slicers do, and needs to fix nothing.
TEST(MeshForms, ExamplesAreWatertightForAdmesh) {
  // admesh is one of the clients these tests are for: without it they fail.
  ASSERT_EQ(0, runShell("admesh --version > /dev/null 2>&1").status)
      << "admesh is not installed (apt-get install admesh)";
  TempDir dir;
  // Each example as it is meant to be converted: the knot closed, the tree's
  // strands apart.
  const std::pair<const char*, const char*> examples[] = {
      {"helix.huv", "/k"}, {"knot.huv", "/c"}, {"tree.huv", "/m"}, {"neuron.swc", "/m"}};
  for (const auto& [file, mode] : examples) {
    const fs::path dots = fs::path(HUVA_EXAMPLES_DIR) / file;
    const std::string example = fs::path(file).stem().string();
    const std::string stl = std::string(example) + ".stl";
    const std::string ply = std::string(example) + ".ply";
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"/i", dots.string(), "/o", stl, mode}).status);
    ASSERT_EQ(0, runHuvaIn(dir.path(), {"/i", dots.string(), "/o", ply, mode}).status);
    const std::string fromPly = std::string(example) + "_from_ply.stl";
    writeFile(dir.path() / fromPly, mesh::stlOf(mesh::readPly(readFile(dir.path() / ply)).mesh));
    for (const std::string& file : {stl, fromPly}) {
      const std::string report = admeshReport(dir.path() / file);
      ASSERT_FALSE(report.empty()) << file;
      for (const char* label :
           {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets removed",
            "Facets added", "Facets reversed", "Backwards edges"}) {
        EXPECT_EQ(0, admeshCount(report, label)) << file << ": " << label << "\n" << report;
      }
      EXPECT_GT(admeshCount(report, "Number of facets"), 0) << file;
    }
  }
}

}  // namespace
