// Every part of a mesh is a closed, consistently oriented shell. admesh
// checks the examples (tests/program/mesh_test.cpp); here a reader of its
// own checks the PLY files of the modes there: with vertices joined where
// their positions are equal, the faces along every edge must pair up, as
// many running along it one way as the other (two, or where two closed
// parts touch along an edge, four), no face may shrink to a line, and the
// enclosed volume must be positive (faces wound outwards).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client_run.h"
#include "mesh_case.h"
#include "run_program.h"

namespace huva::testing {
namespace {

using Position = std::array<double, 3>;

struct Triangles {
  std::vector<Position> positions;
  std::vector<std::array<std::uint32_t, 3>> faces;
};

// The size in bytes of a PLY scalar type, 0 if unknown.
std::size_t plyTypeSize(const std::string& type) {
  if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
  if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
  if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" ||
      type == "float32") {
    return 4;
  }
  if (type == "double" || type == "float64") return 8;
  return 0;
}

// Reads one little-endian scalar of `type` as a number.
double plyScalar(const std::string& bytes, std::size_t at, const std::string& type) {
  const std::size_t size = plyTypeSize(type);
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < size; ++i) {
    raw |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  if (type == "float" || type == "float32") {
    float value;
    const std::uint32_t bits = static_cast<std::uint32_t>(raw);
    std::memcpy(&value, &bits, 4);
    return value;
  }
  if (type == "double" || type == "float64") {
    double value;
    std::memcpy(&value, &raw, 8);
    return value;
  }
  const bool isSigned = type == "char" || type == "short" || type == "int" || type == "int8" ||
                        type == "int16" || type == "int32";
  if (isSigned && size < 8 && (raw >> (8 * size - 1)) != 0) {
    return static_cast<double>(static_cast<std::int64_t>(raw | (~std::uint64_t{0} << (8 * size))));
  }
  return static_cast<double>(raw);
}

// Reads a binary little-endian PLY file of vertices (x, y, z among their
// properties) and faces (a list of vertex indices), splitting polygons into
// triangle fans. Empty with `error` set when the file is not of that kind.
Triangles readPly(const std::string& bytes, std::string& error) {
  Triangles mesh;
  const std::size_t headerEnd = bytes.find("end_header\n");
  if (bytes.rfind("ply\n", 0) != 0 || headerEnd == std::string::npos) {
    error = "no PLY header";
    return mesh;
  }
  std::istringstream header(bytes.substr(0, headerEnd));
  struct Property {
    std::string name, type, countType;  // countType is set for a list
  };
  struct Element {
    std::string name;
    std::size_t count = 0;
    std::vector<Property> properties;
  };
  std::vector<Element> elements;
  std::string line;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      std::string format;
      words >> format;
      if (format != "binary_little_endian") error = "format " + format;
    } else if (word == "element") {
      Element e;
      words >> e.name >> e.count;
      elements.push_back(e);
    } else if (word == "property" && !elements.empty()) {
      Property p;
      words >> p.type;
      if (p.type == "list") words >> p.countType >> p.type;
      words >> p.name;
      elements.back().properties.push_back(p);
    }
  }
  if (!error.empty()) return mesh;
  std::size_t at = headerEnd + std::strlen("end_header\n");
  for (const Element& e : elements) {
    for (std::size_t item = 0; item < e.count; ++item) {
      Position position{0, 0, 0};
      std::vector<std::uint32_t> indices;
      for (const Property& p : e.properties) {
        std::size_t values = 1;
        if (!p.countType.empty()) {
          if (at + plyTypeSize(p.countType) > bytes.size()) break;
          values = static_cast<std::size_t>(plyScalar(bytes, at, p.countType));
          at += plyTypeSize(p.countType);
        }
        const std::size_t size = plyTypeSize(p.type);
        if (size == 0 || at + values * size > bytes.size()) {
          error = "the data ends early or has an unknown type";
          return mesh;
        }
        for (std::size_t v = 0; v < values; ++v, at += size) {
          const double value = plyScalar(bytes, at, p.type);
          if (e.name == "vertex" && p.name.size() == 1 && p.name[0] >= 'x' && p.name[0] <= 'z') {
            position[p.name[0] - 'x'] = value;
          } else if (e.name == "face" && !p.countType.empty()) {
            indices.push_back(static_cast<std::uint32_t>(value));
          }
        }
      }
      if (e.name == "vertex") mesh.positions.push_back(position);
      for (std::size_t i = 2; i < indices.size(); ++i) {
        mesh.faces.push_back({indices[0], indices[i - 1], indices[i]});
      }
    }
  }
  if (at != bytes.size()) error = "bytes after the last element";
  for (const auto& face : mesh.faces) {
    for (std::uint32_t index : face) {
      if (index >= mesh.positions.size()) error = "a face names a vertex that is not there";
    }
  }
  return mesh;
}

// What the edge check finds.
struct ShellFaults {
  std::size_t openEdges = 0;        // an edge an odd number of faces use
  std::size_t sameWayEdges = 0;     // an even number, but not as many each way
  std::size_t touchingEdges = 0;    // more than two faces, as many each way: parts touch
  std::size_t degenerateFaces = 0;  // a face with two corners at one position
  double volume = 0;                // the enclosed volume, positive when wound outwards
};

ShellFaults checkShells(const Triangles& mesh) {
  ShellFaults faults;
  // Vertices with equal positions are one vertex.
  std::map<Position, std::uint32_t> ids;
  std::vector<std::uint32_t> joined(mesh.positions.size());
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    joined[i] =
        ids.emplace(mesh.positions[i], static_cast<std::uint32_t>(ids.size())).first->second;
  }
  // For every edge (smaller id first): how often it is used each way.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::array<std::size_t, 2>> edges;
  for (const auto& face : mesh.faces) {
    const std::uint32_t v[3] = {joined[face[0]], joined[face[1]], joined[face[2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      ++faults.degenerateFaces;
      continue;
    }
    for (int corner = 0; corner < 3; ++corner) {
      const std::uint32_t from = v[corner], to = v[(corner + 1) % 3];
      ++edges[{std::min(from, to), std::max(from, to)}][from < to ? 0 : 1];
    }
    const Position& a = mesh.positions[face[0]];
    const Position& b = mesh.positions[face[1]];
    const Position& c = mesh.positions[face[2]];
    faults.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0])) /
                     6.0;
  }
  for (const auto& [edge, uses] : edges) {
    const std::size_t total = uses[0] + uses[1];
    if (total % 2 == 1) {
      ++faults.openEdges;
    } else if (uses[0] != uses[1]) {
      ++faults.sameWayEdges;
    } else if (total > 2) {
      ++faults.touchingEdges;
    }
  }
  return faults;
}

struct ShellCase {
  std::string name;
  std::string dotFile;
  std::vector<std::string> options;
};

void PrintTo(const ShellCase& k, std::ostream* out) { *out << k.name; }

class ClosedShells : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ClosedShells, PlyEdgesPairUp) {
  const ShellCase& k = GetParam();
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), dotFilePath(k.dotFile), k.options, "model.ply"));
  std::string error;
  const Triangles mesh = readPly(readFile(dir.path() / "model.ply"), error);
  ASSERT_EQ("", error);
  ASSERT_FALSE(mesh.faces.empty());
  const ShellFaults faults = checkShells(mesh);
  std::printf("%s: %zu triangles; %zu edges where two parts touch\n", k.name.c_str(),
              mesh.faces.size(), faults.touchingEdges);
  EXPECT_EQ(0u, faults.openEdges);
  EXPECT_EQ(0u, faults.sameWayEdges);
  EXPECT_EQ(0u, faults.degenerateFaces);
  EXPECT_GT(faults.volume, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ClosedShells,
    ::testing::Values(
        ShellCase{"knot_closed", "examples/knot.huv", {"/c"}},
        ShellCase{"tree_apart", "examples/tree.huv", {"/m"}},
        ShellCase{"tree_coarsest", "examples/tree.huv", {"/m", "/r", "3"}},
        ShellCase{"neuron", "examples/neuron.swc", {}},
        ShellCase{"every_direction_cylinders", "render/directions.huv", {"/m", "/c1", "/r", "7"}},
        ShellCase{"spheres_only", "render/bridges.huv", {"/p", "/r", "5"}},
        ShellCase{"connectors_only", "render/modes.huv", {"/t", "/r", "4"}},
        ShellCase{"degenerate_connectors", "degenerate.huv", {}}),
    [](const auto& info) { return caseName(info.param.name); });

// The check itself finds what it looks for: one face of a closed
// tetrahedron left out, and one turned round.
TEST(ClosedShellsCheck, FindsAnOpenEdgeAndATurnedFace) {
  Triangles tetrahedron;
  tetrahedron.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  tetrahedron.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  ShellFaults closed = checkShells(tetrahedron);
  EXPECT_EQ(0u, closed.openEdges + closed.sameWayEdges + closed.touchingEdges);
  EXPECT_NEAR(1.0 / 6.0, closed.volume, 1e-12);

  Triangles open = tetrahedron;
  open.faces.pop_back();
  EXPECT_EQ(3u, checkShells(open).openEdges);

  Triangles turned = tetrahedron;
  turned.faces.back() = {1, 3, 2};
  EXPECT_EQ(3u, checkShells(turned).sameWayEdges);
}

}  // namespace
}  // namespace huva::testing
