// The web page (.html) opened in a real browser: Debian's chromium, headless,
// driven through puppeteer-core by tests/clients/browser/page.js. The page
// must become ready with the model's name as its title, log no console
// error, request nothing but data: and blob: URLs, and show the model where
// POV-Ray's complete scene (/w) shows it at the same picture size, mirrored
// (glTF's frame is right-handed, POV-Ray's left-handed): at most 2% of the
// pixels either picture covers may differ at /r 64.
//
// The controls show each check failing: a page without its model, pages that
// fetch (with the page's own Content-Security-Policy and without it), and a
// page of another model.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client_run.h"
#include "mesh_case.h"
#include "picture.h"
#include "run_program.h"
#include "scene_picture.h"
#include "silhouette.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

constexpr double SILHOUETTE_SHARE = 0.02;

struct Size {
  int width, height;
  std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

struct PageRun {
  ClientRun run;
  std::string report;  // the harness's JSON line
  bool has(const std::string& text) const { return report.find(text) != std::string::npos; }
};

// Opens `page` (in `dir`) at `size`, resized to `resized` once ready when
// it is given; the pictures are PREFIX.png and PREFIX-silhouette.ppm.
PageRun openPage(const fs::path& dir, const std::string& page, Size size,
                 std::optional<Size> resized = std::nullopt) {
  std::vector<std::string> args = {HUVA_BROWSER_CHECK_DIR "/page.js", page, "page", size.text()};
  if (resized) args.push_back(resized->text());
  PageRun result{runClientIn(dir, HUVA_NODE, args), {}};
  const std::size_t at = result.run.output.find("{\"title\"");
  if (at != std::string::npos) {
    result.report = result.run.output.substr(at, result.run.output.find('\n', at) - at);
  }
  return result;
}

// The share of differing pixels between the page's silhouette and POV-Ray's
// /w picture of `sceneDots`; the page is made from `pageDots`.
struct Shown {
  Overlap overlap;
  PageRun page;
};

void show(const fs::path& sceneDots, const fs::path& pageDots,
          const std::vector<std::string>& options, Size size, std::optional<Size> resized,
          Shown& shown, const char* name = nullptr) {
  TempDir dir;
  const Size final = resized ? *resized : size;
  std::optional<Picture> traced;
  ASSERT_NO_FATAL_FAILURE(
      renderSceneOnGreen(dir.path(), sceneDots, options, final.width, final.height, traced));
  std::vector<std::string> mesh = options;
  mesh.insert(mesh.end(), {"/r", "64"});
  if (name != nullptr) mesh.insert(mesh.end(), {"/n", name});
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), pageDots, mesh, "model.html"));
  shown.page = openPage(dir.path(), "model.html", size, resized);
  ASSERT_TRUE(shown.page.run.started) << "node could not be run";
  ASSERT_EQ(0, shown.page.run.status) << lastLines(shown.page.run.output, 20);
  std::optional<Picture> browser = decodePpm(readFile(dir.path() / "page-silhouette.ppm"));
  ASSERT_TRUE(browser) << "the page's picture is missing or unreadable";
  ASSERT_EQ(traced->rgb.size(), browser->rgb.size());
  shown.overlap = compareSilhouettes(mirrored(*browser), silhouetteOnGreen(*traced));
  std::printf("%s at %s: %zu of %zu covered pixels differ (%.3f%%)\n",
              pageDots.filename().c_str(), final.text().c_str(), shown.overlap.differing,
              shown.overlap.coveredByEither, 100.0 * shown.overlap.share());
}

struct PageCase {
  const char* what;
  const char* dotFile;
  std::vector<std::string> options;
  Size size;
  std::optional<Size> resized;
  const char* name = nullptr;  // the page's /n (POV-Ray's scene keeps its name)
};

void PrintTo(const PageCase& k, std::ostream* out) { *out << k.what; }

class PageInChromium : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageInChromium, ShowsTheSceneViewWithoutErrorsOrRequests) {
  const PageCase& k = GetParam();
  for (const std::string& o : k.options) {
    if (o == "--compress" && !HUVA_COMPRESS) GTEST_SKIP() << "built without meshoptimizer";
  }
  Shown shown;
  const fs::path dots = dotFilePath(k.dotFile);
  ASSERT_NO_FATAL_FAILURE(show(dots, dots, k.options, k.size, k.resized, shown, k.name));
  const std::string title = k.name != nullptr ? k.name : "YourThing";
  EXPECT_TRUE(shown.page.has("\"title\":\"" + title + "\"")) << shown.page.report;
  EXPECT_TRUE(shown.page.has("\"errors\":[],\"requests\":[]")) << shown.page.report;
  const Size final = k.resized ? *k.resized : k.size;
  EXPECT_GT(shown.overlap.coveredByB, 0.02 * final.width * final.height) << "POV-Ray shows little";
  EXPECT_LE(shown.overlap.share(), SILHOUETTE_SHARE);
}

const PageCase CASES[] = {
    {"helix", "examples/helix.huv", {}, {320, 240}, std::nullopt},
    {"knot_closed", "examples/knot.huv", {"/c"}, {320, 240}, std::nullopt},
    // A tall window: the same camera steps back for the width.
    {"tree_apart_coloured_tall", "examples/tree.huv", {"/m", "/e"}, {240, 320}, std::nullopt},
    // Framed again when the window changes.
    {"helix_resized_wide", "examples/helix.huv", {}, {240, 320}, Size{400, 200}},
    // A name HTML must escape.
    {"named_spheres_only", "render/modes.huv", {"/p"}, {320, 240}, std::nullopt, "A<b>&c"},
    // Compressed models, decoded by three.js's meshopt decoder: the only
    // check that the compressed bytes are the mesh.
    {"helix_compressed", "examples/helix.huv", {"--compress"}, {320, 240}, std::nullopt},
    {"protein_compressed_coloured", "examples/1hpv.pdb", {"--compress", "/e", "--kind", "pdb"},
     {320, 240},
     std::nullopt},
    // A strand of two primitives: the second gives the first's last ring again.
    {"long_coil_compressed", "long_coil.huv", {"--compress"}, {240, 320}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Examples, PageInChromium, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- controls

// A page of the helix, altered by `alter`, opened at 320 x 240.
PageRun openAltered(void (*alter)(std::string&)) {
  TempDir dir;
  convert(dir.path(), dotFilePath("examples/helix.huv"), {}, "model.html");
  std::string page = readFile(dir.path() / "model.html");
  alter(page);
  writeFile(dir.path() / "model.html", page);
  return openPage(dir.path(), "model.html", {320, 240});
}

void insertBeforeModule(std::string& page, const std::string& script) {
  const std::size_t at = page.find("<script type=\"module\">");
  ASSERT_NE(std::string::npos, at);
  page.insert(at, script);
}

TEST(PageInChromiumControl, APageWithoutItsModelFails) {
  const PageRun run = openAltered([](std::string& page) {
    const std::string open = "type=\"model/gltf-binary\">";
    const std::size_t from = page.find(open) + open.size();
    page.erase(from, page.find("</script>", from) - from);
  });
  ASSERT_TRUE(run.run.started);
  EXPECT_EQ(1, run.run.status) << run.run.output;
  EXPECT_TRUE(run.has("\"ready\":false")) << run.report;
  EXPECT_TRUE(run.has("the page holds no model")) << run.report;
}

TEST(PageInChromiumControl, APageThatFetchesFails) {
  // The page's policy refuses the fetch, which the console reports.
  const PageRun refused = openAltered([](std::string& page) {
    insertBeforeModule(page, "<script>fetch('http://127.0.0.1:9/model.glb').catch(() => {});</script>\n");
  });
  ASSERT_TRUE(refused.run.started);
  EXPECT_EQ(1, refused.run.status) << refused.run.output;
  EXPECT_TRUE(refused.has("Content Security Policy")) << refused.report;

  // Without the policy the request is made, and seen.
  const PageRun made = openAltered([](std::string& page) {
    const std::size_t at = page.find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(std::string::npos, at);
    page.erase(at, page.find('\n', at) + 1 - at);
    insertBeforeModule(page, "<script>fetch('http://127.0.0.1:9/model.glb').catch(() => {});</script>\n");
  });
  ASSERT_TRUE(made.run.started);
  EXPECT_EQ(1, made.run.status) << made.run.output;
  EXPECT_TRUE(made.has("\"requests\":[\"http://127.0.0.1:9/model.glb\"]")) << made.report;
}

// The page of a copy with every z negated, against POV-Ray's picture of the
// original: the view from the side sees it.
TEST(PageInChromiumControl, AnotherModelShowsAnotherSilhouette) {
  TempDir copy;
  const fs::path original = dotFilePath("examples/helix.huv");
  const fs::path negated = copy.path() / "negated.huv";
  writeFile(negated, withZNegated(readFile(original)));
  Shown shown;
  ASSERT_NO_FATAL_FAILURE(show(original, negated, {}, {320, 240}, std::nullopt, shown));
  EXPECT_GT(shown.overlap.share(), 0.1);
}

}  // namespace
}  // namespace huva::testing
