// Fuzzes the whole conversion of one dot file: validation, then the chain
// writer in every dialect (the POV-Ray 3.7 form also with /e, /j and /w).
// The first two bytes of an input choose the options, the rest is the dot
// file.
//
// Checked on every input, in every dialect:
// - the exit status is 0 or 1, and 1 exactly when the validator refused the
//   file; the verdict is the same in every dialect;
// - a refused file leaves no scene file and no temporary file;
// - a passing file ends with the thank-you line, and its scene either is
//   empty (no dot at all, "No data found!") or starts with the dialect's
//   preamble and holds only numbers with exactly the asked decimals, never
//   "nan" or "inf" (under /w up to the scene around the model, whose camera
//   and lights follow the model and whose colours are fixed text).
//
// And in the three mesh forms (at /r 3): the same verdict; a passing file
// gives a well-formed .glb, .ply and .stl (chunks and lengths, header counts
// and sizes) whose PLY shells are closed, with as many STL triangles as PLY
// faces, and a .glb camera of float32 numbers, or, for coordinates beyond
// 32-bit floats, the refusal and no file.
// Where the strands are skins (not /p, /t or /c1), the skin probe checks
// them against their solid at /r 3 and /r 5: every edge of a strand's
// triangles used once each way by vertex number, no triangle with a
// repeated corner, and no vertex outside the solid by more than the
// rounding of the stored floats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/geometry/skin_probe.h"
#include "../tests/program/mesh_reader.h"
#include "driver/options.h"
#include "forms/registry.h"
#include "scene_checks.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

constexpr const char* DOT_FILE = "dots.huv";
constexpr const char* SCENE_FILE = "scene.out";
// /k: the default dialect. The POV-Ray 3.7 form also with its own options.
const std::vector<std::vector<std::string>> DIALECTS = {
    {"/k"}, {"/v"}, {"/x"}, {"/u"}, {"/u", "/e"}, {"/u", "/j"}, {"/w"}, {"/w", "/e", "/j"}};
constexpr const char* FUDGE_FACTORS[] = {"0", "12.5", "0.001", "1e149"};

constexpr std::string_view REFUSED = "\n     Input file has errors.";
constexpr std::string_view NO_DOTS = "\n     No data found!\n";
constexpr std::string_view THANKS = "\n     Thank you for using HUVA!\n";
// Where a complete scene (/w) places its model: the camera, lights and
// background after it are fixed text and numbers framed for the model.
constexpr std::string_view SCENE_SETTINGS = "\n// The scene: the model, and a camera";

// Selector byte 2: bit 0 /sc, bits 1-4 the precision, bits 5-6 the fudge
// factor, bit 7 one thread instead of three (the read-ahead, a checking and a
// formatting worker). Not the default count: the cores' threads, started and
// joined in each of the dozen runs of an input, halved the fuzzer's speed
// (3 against 6 inputs a second on the seeds) and reached less of the code.
int precisionFrom(std::uint8_t b) { return ((b >> 1) & 0x0f) % 11; }

// The options named by the two selector bytes (byte 1: /s /d /c /m /p /t /b
// /c1 from bit 0 up; byte 2 below); refused pairs (/m with /c,
// /p with /t) are dropped so that every input reaches the conversion.
std::vector<std::string> optionsFrom(std::uint8_t a, std::uint8_t b) {
  std::vector<std::string> args = {"--threads", (b & 0x80) ? "1" : "3"};
  bool multiple = a & 0x08;
  bool spheresOnly = a & 0x10;
  if (a & 0x01) args.push_back("/s");
  if (a & 0x02) args.push_back("/d");
  if ((a & 0x04) && !multiple) args.push_back("/c");
  if (multiple) args.push_back("/m");
  if (spheresOnly) args.push_back("/p");
  if ((a & 0x20) && !spheresOnly) args.push_back("/t");
  if (a & 0x40) args.push_back("/b");
  if (a & 0x80) args.push_back("/c1");
  if (b & 0x01) args.push_back("/sc");
  args.push_back("/" + std::to_string(precisionFrom(b)));
  args.push_back("/f");
  args.push_back(FUDGE_FACTORS[(b >> 5) & 0x03]);
  return args;
}

std::string preambleOf(const std::vector<std::string>& args) {
  huva::Options options;
  require(huva::parseOptions(args, options) == huva::ParseOutcome::ACCEPTED,
          "the harness's options are accepted");
  huva::OutputStream text = huva::OutputStream::inMemory();
  huva::formNamed(options.scene.form).make(options.scene, text)->writePreamble();
  text.flush();
  return text.contents();
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Converts the dot file in one dialect and checks the outcome; returns
// whether the validator refused the file.
bool convertAndCheck(const huva::fuzz::ScratchFolder& folder, std::vector<std::string> args,
                     int precision) {
  const std::string preamble = preambleOf(args);
  args.insert(args.end(), {"/i", DOT_FILE, "/o", SCENE_FILE});
  huva::fuzz::RunResult run = folder.run(args);
  const std::string scene = folder.readFile(SCENE_FILE);
  const bool refused = run.console.find(REFUSED) != std::string::npos;

  require(run.status == 0 || run.status == 1, "exit status 0 or 1");
  require(run.status == (refused ? 1 : 0), "status 1 exactly for a refused dot file");
  if (refused) {
    require(!folder.exists(SCENE_FILE), "a refused dot file leaves no scene file");
    require(folder.entries() == std::vector<std::string>{DOT_FILE},
            "a refused dot file leaves no other file");
    return true;
  }
  require(endsWith(run.console, THANKS), "a converted file ends with the thank-you line");
  if (scene.empty()) {
    require(run.console.find(NO_DOTS) != std::string::npos, "an empty scene only without dots");
    return false;
  }
  require(scene.compare(0, preamble.size(), preamble) == 0, "the scene starts with its preamble");
  std::string_view body = std::string_view(scene).substr(preamble.size());
  const std::size_t settings = body.find(SCENE_SETTINGS);
  const bool wholeScene = std::find(args.begin(), args.end(), "/w") != args.end();
  require((settings != std::string_view::npos) == wholeScene,
          "a complete scene, and only that, places the model in a scene");
  if (wholeScene) {
    for (std::string_view word : {"nan", "inf", "NAN", "INF"}) {
      require(body.find(word, settings) == std::string_view::npos, "no nan or inf in the scene");
    }
    body = body.substr(0, settings);
  }
  std::string fault = huva::fuzz::findNumberFault(body, precision);
  require(fault.empty(), fault);
  return false;
}

constexpr std::string_view COORDINATE_REFUSAL =
    "\nSorry, the mesh reaches coordinates beyond the 32-bit numbers of a .glb, .ply or .stl "
    "file\n";

// The skins of a file the mesh forms converted, measured in process.
void checkSkins(std::string_view dotFile, const std::vector<std::string>& options) {
  huva::Options parsed;
  std::vector<std::string> args = options;
  args.insert(args.end(), {"/o", "mesh.ply"});
  require(huva::parseOptions(args, parsed) == huva::ParseOutcome::ACCEPTED,
          "the harness's mesh options are accepted");
  huva::SceneSettings settings = parsed.scene;
  if (settings.spheresOnly || settings.connectorsOnly || settings.cylindersOnly) return;
  // The probe reads the text as a memory line source does: up to a NUL.
  if (dotFile.find('\0') != std::string_view::npos) return;
  for (int fineness : {3, 5}) {
    settings.fineness = fineness;
    const huva::testing::SkinFigures f = huva::testing::probeSkins(std::string(dotFile), settings);
    require(f.unpairedEdges == 0, "every edge of a skin is used once each way");
    require(f.degenerate == 0, "no skin triangle repeats a corner");
    require(f.outside == 0, "every skin vertex lies on the solid's surface, or inside it");
  }
}

// The numbers of a .glb that its readers hold as float32 (the camera's
// position and planes) are float32 values exactly.
void checkGlbFloats(const huva::testing::mesh::Json& doc) {
  if (!doc.has("cameras")) return;  // a file without triangles has no camera
  const auto isFloat32 = [](double v) {
    const volatile float f = static_cast<float>(v);
    return f == v;
  };
  const huva::testing::mesh::Json& camera = doc["nodes"][1];
  for (std::size_t i = 0; i < 3; ++i) {
    require(isFloat32(camera["translation"][i].number), "the .glb camera stands at float32s");
  }
  const huva::testing::mesh::Json& lens = doc["cameras"][0]["perspective"];
  for (const char* plane : {"znear", "zfar"}) {
    require(isFloat32(lens[plane].number), "the .glb camera's planes are float32s");
  }
}

// Converts the dot file into the three meshes and checks them; `refused` is
// the text forms' verdict.
void convertMeshesAndCheck(const huva::fuzz::ScratchFolder& folder,
                           const std::vector<std::string>& options, bool refused) {
  namespace mesh = huva::testing::mesh;
  std::uint64_t plyFaces = 0;
  for (const char* name : {"mesh.glb", "mesh.ply", "mesh.stl"}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"/r", "3", "/i", DOT_FILE, "/o", name});
    huva::fuzz::RunResult run = folder.run(args);
    require(run.status == 0 || run.status == 1, "a mesh: exit status 0 or 1");
    if (refused) {
      require(run.status == 1 && folder.readFile(name).empty(),
              "a refused dot file writes no mesh");
      continue;
    }
    if (run.status == 1) {
      require(endsWith(run.console, COORDINATE_REFUSAL),
              "a mesh of a sound file fails only for its coordinates");
      require(!folder.exists(name), "a refused mesh leaves no file");
      return;
    }
    require(endsWith(run.console, THANKS), "a mesh ends with the thank-you line");
    if (endsWith(name, ".ply")) checkSkins(folder.readFile(DOT_FILE), options);
    const std::string bytes = folder.readFile(name);
    try {
      if (endsWith(name, ".glb")) {
        checkGlbFloats(mesh::readGlb(bytes).json);
      } else if (endsWith(name, ".ply")) {
        const mesh::Ply ply = mesh::readPly(bytes);
        require(mesh::badEdges(ply.mesh.triangles) == 0, "every PLY shell is closed");
        for (const mesh::Triangle& t : ply.mesh.triangles) {
          for (std::uint32_t v : t) require(v < ply.vertices, "PLY faces name its vertices");
        }
        plyFaces = ply.faces;
      } else {
        require(mesh::readStl(bytes).size() == plyFaces, "as many STL triangles as PLY faces");
      }
    } catch (const std::exception& e) {
      require(false, std::string(name) + " malformed: " + e.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const huva::fuzz::ScratchFolder folder;
  if (size < 2) return 0;
  const std::vector<std::string> options = optionsFrom(data[0], data[1]);
  const int precision = precisionFrom(data[1]);
  const std::string_view dotFile(reinterpret_cast<const char*>(data) + 2, size - 2);
  folder.clear();
  folder.writeFile(DOT_FILE, dotFile);

  bool firstVerdict = false;
  for (std::size_t i = 0; i < std::size(DIALECTS); ++i) {
    std::vector<std::string> args = options;
    args.insert(args.end(), DIALECTS[i].begin(), DIALECTS[i].end());
    bool refused = convertAndCheck(folder, args, precision);
    if (i == 0) firstVerdict = refused;
    require(refused == firstVerdict, "the verdict does not depend on the dialect");
    require(folder.readFile(DOT_FILE) == dotFile, "the dot file is left as it was");
  }
  convertMeshesAndCheck(folder, options, firstVerdict);
  return 0;
}
