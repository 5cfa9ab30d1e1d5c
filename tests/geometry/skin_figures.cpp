// The skin's figures of one input, for the benchmark README: triangles,
// hidden share, vertices off the surface, unpaired edges and shells.
//   huva_skin_figures FILE [/m] [/c] [/r N] [/own] [/dots]
// A .pdb or .swc file is converted as the program converts it (its strands
// apart); /own measures each strand against its own pieces only; /dots
// prints the dot file measured instead.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "input/converted_input.h"
#include "input/string_line_source.h"
#include "skin_probe.h"

// Returns 2 without a file name, 1 when the conversion fails, and 0 after a dump or a report.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: huva_skin_figures FILE [/m] [/c] [/r N] [/own] [/dots]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  huva::SceneSettings settings;
  settings.form = "ply-binary";
  bool own = false;
  bool dumpDots = false;
  for (int i = 2; i < argc; ++i) {
    // Arguments that match no option are passed over without a message.
    if (std::strcmp(argv[i], "/m") == 0) settings.multipleComposites = true;
    if (std::strcmp(argv[i], "/c") == 0) settings.closeChain = true;
    if (std::strcmp(argv[i], "/own") == 0) own = true;
    if (std::strcmp(argv[i], "/dots") == 0) dumpDots = true;
    // Taking the number advances i, so it is not read as an option itself; a trailing /r with
    // nothing after it leaves the default fineness.
    if (std::strcmp(argv[i], "/r") == 0 && i + 1 < argc) settings.fineness = std::atoi(argv[++i]);
  }
  std::string dots = text.str();
  const huva::InputKind kind = huva::inputKindOf(argv[1]);
  // The kind is chosen from the path given; dot files skip this block and are measured as read.
  if (kind != huva::InputKind::DOTS) {
    huva::StringLineSource source(dots);
    huva::ConvertedInput model;
    huva::ConversionProblems problems;
    if (!huva::convertInput(kind, source, argv[1], huva::TraceChoices{}, 0, model, problems)) {
      std::fprintf(stderr, "cannot convert %s\n", argv[1]);
      return 1;
    }
    dots = model.dots;
    // Set after the options are read, so converted strands stay apart even without /m.
    settings.multipleComposites = true;
  }
  // Placed after the conversion, so for a converted file the dump is the generated dot text, and
  // no skin is built.
  if (dumpDots) {
    std::fwrite(dots.data(), 1, dots.size(), stdout);
    return 0;
  }
  const huva::testing::SkinFigures f = huva::testing::probeSkins(dots, settings, own);
  std::printf(
      "strands %llu, triangles %llu, vertices %llu, hidden %llu (%.3f%%), vertices outside "
      "%llu (worst %.2g of the radius), inside %llu, unpaired edges %llu, degenerate %llu, "
      "shells %llu, shells without volume %llu\n",
      (unsigned long long)f.strands, (unsigned long long)f.triangles,
      (unsigned long long)f.vertices, (unsigned long long)f.hidden, 100.0 * f.hiddenShare(),
      (unsigned long long)f.outside, f.worstOutside, (unsigned long long)f.inside,
      (unsigned long long)f.unpairedEdges, (unsigned long long)f.degenerate,
      (unsigned long long)f.shells, (unsigned long long)f.shellsWithoutVolume);
  // The map is ordered, so strands print by rising number, and a strand with nothing hidden has no
  // line.
  for (const auto& [strand, hidden] : f.hiddenByStrand) {
    std::printf("strand %lld: %llu hidden\n", (long long)strand, (unsigned long long)hidden);
  }
  std::printf("vertices off their own pieces %llu, stray triangles %llu\n",
              (unsigned long long)f.offOwnPieces, (unsigned long long)f.strayTriangles);
  for (const auto& [cause, hidden] : f.hiddenByCause) {
    std::printf("hidden, %s: %llu\n", cause.c_str(), (unsigned long long)hidden);
  }
  // Each of these four lists stops at 16 points, so fewer points than the counts above may be
  // printed: 40 vertices outside still give 16 lines.
  for (const huva::Vec3& p : f.offOwnAt) std::printf("off its pieces: %g %g %g\n", p.x, p.y, p.z);
  for (const huva::Vec3& p : f.strayAt) std::printf("stray: %g %g %g\n", p.x, p.y, p.z);
  for (const huva::Vec3& p : f.outsideAt) std::printf("outside: %g %g %g\n", p.x, p.y, p.z);
  for (const huva::Vec3& p : f.insideAt) std::printf("inside: %g %g %g\n", p.x, p.y, p.z);
  return 0;
}
