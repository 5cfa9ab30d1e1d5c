/*
 * Prepares the text of scenes and models before POV-Ray reads them. dotFileBox measures the
 * spheres of a dot file, and sceneAround places camera and light by that box. withCommas and
 * withVisibleTransforms rewrite model text by plain search and replace, without parsing the scene
 * language, so they depend on how that text is laid out.
 */
#include "render_scene.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

namespace huva::testing {
namespace {

// "< a  b -c>" becomes "<a, b, -c>".
std::string commasInsideVectors(const std::string& text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find('<', at);
    std::size_t close = open == std::string::npos ? open : text.find('>', open);
    // Without a closing bracket the rest of the text is copied unchanged after the loop.
    if (close == std::string::npos) break;
    result.append(text, at, open - at);
    std::istringstream members(text.substr(open + 1, close - open - 1));
    std::string member, joined;
    // Members are split at white space alone, so a vector that already has commas would get them
    // twice.
    while (members >> member) {
      if (!joined.empty()) joined += ", ";
      joined += member;
    }
    result += "<" + joined + ">";
    at = close + 1;
  }
  result.append(text, at, std::string::npos);
  return result;
}

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string vector(double x, double y, double z) {
  std::string text = "<";
  text.append(number(x)).append(", ").append(number(y)).append(", ").append(number(z));
  return text.append(">");
}

}  // namespace

std::string withCommas(const std::string& legacy) {
  std::string text = commasInsideVectors(legacy);
  // Vectors that follow each other are separated first, then a vector and a number: "<1 2 3> <4 5
  // 6> 7" ends as "<1, 2, 3>, <4, 5, 6>, 7".
  text = std::regex_replace(text, std::regex(R"(>(\s*)<)"), ">,$1<");
  return std::regex_replace(text, std::regex(R"(>(\s+)(-?[0-9.]))"), ">,$1$2");
}

Box dotFileBox(const std::string& dots) {
  Box box;
  bool first = true;
  std::istringstream lines(dots);
  std::string line;
  while (std::getline(lines, line)) {
    double x, y, z, r;
    // Skips lines with a semicolon and those that don't start with four numbers, such as the blank
    // lines between strands.
    if (line.find(';') != std::string::npos ||
        std::sscanf(line.c_str(), "%lf %lf %lf %lf", &x, &y, &z, &r) != 4) {
      continue;
    }
    const double centre[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
      double low = centre[axis] - std::fabs(r), high = centre[axis] + std::fabs(r);
      // The first sphere sets both bounds, so the zeros in Box don't stretch it: "3 -2 7 1.5"
      // alone gives x from 1.5 to 4.5. With no sphere the box stays all zero.
      if (first || low < box.min[axis]) box.min[axis] = low;
      if (first || high > box.max[axis]) box.max[axis] = high;
    }
    first = false;
  }
  return box;
}

std::string sceneAround(const Box& box, std::string_view prelude, std::string_view declarations,
                        std::string_view model) {
  double centre[3], reach = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = (box.min[axis] + box.max[axis]) / 2.0;
    double half = (box.max[axis] - box.min[axis]) / 2.0;
    // Sums the squares of the half sides; the root taken below is the bounding sphere's radius. A
    // cube of side 2 gives 3, hence a distance of about 4.48.
    reach += half * half;
  }
  // Far enough for the box's bounding sphere (and a little more) to fit.
  const double distance = 2.3 * std::sqrt(reach) + 0.5;
  // Nearly of length 1 (its squares add up to 0.9974), so the camera stands about `distance` from
  // the centre.
  const double view[3] = {0.35, 0.45, -0.82};
  const double light[3] = {-1.2, 2.0, -1.5};
  std::string scene(prelude);
  scene += "global_settings { assumed_gamma 1.0 }\n";
  scene += "camera { location " +
           vector(centre[0] + distance * view[0], centre[1] + distance * view[1],
                  centre[2] + distance * view[2]) +
           " look_at " + vector(centre[0], centre[1], centre[2]) + " }\n";
  scene += "light_source { " +
           vector(centre[0] + distance * light[0], centre[1] + distance * light[1],
                  centre[2] + distance * light[2]) +
           " color rgb <1, 1, 1> }\n";
  scene += "background { color rgb <0.2, 0.3, 0.4> }\n";
  // Must come before the include, since a model written under /d uses these names without
  // declaring them.
  scene += declarations;
  scene += "#include \"" + std::string(model) + "\"\n";
  scene += "object { YourThing }\n";
  return scene;
}

const char* const SCENE_DECLARATIONS =
    "#declare YourTexture = texture { pigment { color rgb <0.3, 0.6, 0.9> }"
    " finish { diffuse 0.7 specular 0.4 } }\n"
    "#declare transx1 = 0.5;\n#declare transy1 = 0;\n#declare transz1 = 0;\n"
    "#declare transx2 = 0;\n#declare transy2 = -0.5;\n#declare transz2 = 0;\n"
    "#declare scalex1 = 1;\n#declare scaley1 = 1.25;\n#declare scalez1 = 1;\n";

std::string withVisibleTransforms(std::string scene) {
  struct Value {
    const char* declared;
    const char* visible;
  };
  // Each pattern ends at the first digit of the value, and what follows stays: "= 0;" becomes "=
  // 0.6;", but "= 0.5;" would become "= 0.6.5;". The text must therefore declare plain 0 and 1.
  const Value values[] = {
      {"#declare transx1 = 0", "#declare transx1 = 0.6"},
      {"#declare transy1 = 0", "#declare transy1 = -0.3"},
      {"#declare transz1 = 0", "#declare transz1 = 0.2"},
      {"#declare transx2 = 0", "#declare transx2 = -0.4"},
      {"#declare transy2 = 0", "#declare transy2 = 0.5"},
      {"#declare transz2 = 0", "#declare transz2 = 0"},
      {"#declare scalex1 = 1", "#declare scalex1 = 1.2"},
      {"#declare scaley1 = 1", "#declare scaley1 = 0.8"},
      {"#declare scalez1 = 1", "#declare scalez1 = 1.1"},
  };
  for (const Value& v : values) {
    std::size_t at = scene.find(v.declared);
    // Changes the first match only; a variable the text doesn't declare is passed over.
    if (at != std::string::npos) scene.replace(at, std::string(v.declared).size(), v.visible);
  }
  return scene;
}

}  // namespace huva::testing
