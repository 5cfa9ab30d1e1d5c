#pragma once

// A small reader of the three mesh files for the tests: enough JSON for a
// glTF document, the GLB chunks, the PLY header and body, and STL records.
// It reads what the files say, independently of the writers.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace huva::testing::mesh {

// ---------------------------------------------------------------- JSON

struct Json {
  enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  bool has(const std::string& key) const { return members.count(key) != 0; }
  const Json& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  const Json& operator[](std::size_t i) const { return items.at(i); }
  std::size_t size() const { return kind == ARRAY ? items.size() : members.size(); }
  std::uint64_t integer() const { return static_cast<std::uint64_t>(number); }
};

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : s_(text) {}

  Json parseDocument() {
    Json value = parse();
    skipSpace();
    // Trailing blanks only: GLB pads its JSON chunk with spaces.
    if (at_ != s_.size()) fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
  }
  void skipSpace() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }
  void expect(char c) {
    skipSpace();
    if (at_ >= s_.size() || s_[at_] != c) fail(std::string("expected ") + c);
    ++at_;
  }
  bool take(char c) {
    skipSpace();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::string parseString() {
    expect('"');
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c == '\\') {
        char e = s_.at(at_++);
        switch (e) {
          case '"':
          case '\\':
          case '/':
            out += e;
            break;
          case 'n':
            out += '\n';
            break;
          case 't':
            out += '\t';
            break;
          case 'r':
            out += '\r';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'u': {
            unsigned code = std::stoul(s_.substr(at_, 4), nullptr, 16);
            at_ += 4;
            if (code < 0x80) {
              out += static_cast<char>(code);
            } else {
              fail("\\u escape beyond ASCII in a test document");
            }
            break;
          }
          default:
            fail("bad escape");
        }
      } else {
        out += c;
      }
    }
    expect('"');
    return out;
  }
  Json parse() {
    skipSpace();
    if (at_ >= s_.size()) fail("unexpected end");
    Json v;
    char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = Json::OBJECT;
      if (take('}')) return v;
      do {
        skipSpace();
        std::string key = parseString();
        expect(':');
        if (v.members.count(key)) fail("duplicate key " + key);
        v.members[key] = parse();
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = Json::ARRAY;
      if (take(']')) return v;
      do v.items.push_back(parse());
      while (take(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Json::STRING;
      v.text = parseString();
    } else if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
      v.kind = Json::BOOL;
      v.boolean = s_[at_] == 't';
      at_ += v.boolean ? 4 : 5;
    } else if (s_.compare(at_, 4, "null") == 0) {
      at_ += 4;
    } else {
      std::size_t used = 0;
      v.kind = Json::NUMBER;
      v.number = std::stod(s_.substr(at_, 40), &used);
      at_ += used;
    }
    return v;
  }

  const std::string& s_;
  std::size_t at_ = 0;
};

// ---------------------------------------------------------------- bytes

inline std::uint32_t u32(const std::string& b, std::size_t at) {
  const auto c = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + i)));
  };
  return c(0) | c(1) << 8 | c(2) << 16 | c(3) << 24;
}
inline float f32(const std::string& b, std::size_t at) {
  const std::uint32_t bits = u32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

using Point = std::array<float, 3>;
using Triangle = std::array<std::uint32_t, 3>;

// One indexed triangle mesh as read back.
struct IndexedMesh {
  std::vector<Point> positions;
  std::vector<Point> normals;
  std::vector<Triangle> triangles;
};

// The edges that are not met exactly once in each direction (open,
// non-manifold or wrongly turned edges); 0 for closed oriented shells.
inline std::size_t badEdges(const std::vector<Triangle>& triangles) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  for (const Triangle& t : triangles) {
    for (int i = 0; i < 3; ++i) ++directed[{t[i], t[(i + 1) % 3]}];
  }
  std::size_t bad = 0;
  for (const auto& [edge, count] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  return bad;
}

// ---------------------------------------------------------------- GLB

struct Glb {
  std::uint32_t version = 0;
  std::uint32_t length = 0;
  std::string jsonText;
  std::string bin;
  bool hasBin = false;
  Json json;
};

// Reads the 12-byte header and the chunks, checking their lengths and
// 4-byte alignment; throws on anything malformed.
inline Glb readGlb(const std::string& file) {
  Glb g;
  if (file.size() < 20 || file.compare(0, 4, "glTF") != 0)
    throw std::runtime_error("no glTF magic");
  g.version = u32(file, 4);
  g.length = u32(file, 8);
  if (g.length != file.size()) throw std::runtime_error("header length is not the file's");
  const std::uint32_t jsonLength = u32(file, 12);
  if (file.compare(16, 4, "JSON") != 0) throw std::runtime_error("first chunk is not JSON");
  if (jsonLength % 4 != 0) throw std::runtime_error("JSON chunk not 4-byte aligned");
  g.jsonText = file.substr(20, jsonLength);
  std::size_t at = 20 + jsonLength;
  if (at < file.size()) {
    const std::uint32_t binLength = u32(file, at);
    if (file.compare(at + 4, 4, std::string("BIN\0", 4)) != 0)
      throw std::runtime_error("second chunk is not BIN");
    if (binLength % 4 != 0) throw std::runtime_error("BIN chunk not 4-byte aligned");
    g.bin = file.substr(at + 8, binLength);
    g.hasBin = true;
    if (at + 8 + binLength != file.size()) throw std::runtime_error("bytes after the BIN chunk");
  }
  g.json = JsonParser(g.jsonText).parseDocument();
  return g;
}

// The mesh of glTF mesh `index` (one primitive: POSITION, NORMAL, indices).
inline IndexedMesh glbMesh(const Glb& g, std::size_t index) {
  const Json& primitive = g.json["meshes"][index]["primitives"][0];
  const auto attribute = [&](const Json& accessor) {
    const Json& view = g.json["bufferViews"][accessor["bufferView"].integer()];
    const std::size_t stride = view.has("byteStride") ? view["byteStride"].integer() : 12;
    const std::size_t start = view["byteOffset"].integer() +
                              (accessor.has("byteOffset") ? accessor["byteOffset"].integer() : 0);
    std::vector<Point> points;
    for (std::size_t i = 0; i < accessor["count"].integer(); ++i) {
      const std::size_t at = start + i * stride;
      points.push_back({f32(g.bin, at), f32(g.bin, at + 4), f32(g.bin, at + 8)});
    }
    return points;
  };
  IndexedMesh mesh;
  mesh.positions = attribute(g.json["accessors"][primitive["attributes"]["POSITION"].integer()]);
  mesh.normals = attribute(g.json["accessors"][primitive["attributes"]["NORMAL"].integer()]);
  const Json& indices = g.json["accessors"][primitive["indices"].integer()];
  const Json& view = g.json["bufferViews"][indices["bufferView"].integer()];
  const std::size_t start = view["byteOffset"].integer();
  for (std::size_t i = 0; i < indices["count"].integer() / 3; ++i) {
    mesh.triangles.push_back({u32(g.bin, start + 12 * i), u32(g.bin, start + 12 * i + 4),
                              u32(g.bin, start + 12 * i + 8)});
  }
  return mesh;
}

// ---------------------------------------------------------------- PLY

struct Ply {
  std::string header;
  std::uint64_t vertices = 0;
  std::uint64_t faces = 0;
  IndexedMesh mesh;
  std::vector<std::array<int, 3>> colours;  // red, green, blue of each vertex, if given
};

inline Ply readPly(const std::string& file) {
  Ply p;
  const std::size_t end = file.find("end_header\n");
  if (file.compare(0, 4, "ply\n") != 0 || end == std::string::npos)
    throw std::runtime_error("no PLY header");
  p.header = file.substr(0, end + 11);
  const auto count = [&](const std::string& element) {
    const std::size_t at = p.header.find("element " + element + " ");
    if (at == std::string::npos) throw std::runtime_error("no element " + element);
    return std::stoull(p.header.substr(at + 9 + element.size()));
  };
  p.vertices = count("vertex");
  p.faces = count("face");
  const bool coloured =
      p.header.find("property uchar red\nproperty uchar green\nproperty uchar blue\n") !=
      std::string::npos;
  const std::size_t stride = coloured ? 27 : 24;
  std::size_t at = p.header.size();
  if (file.size() != at + stride * p.vertices + 13 * p.faces)
    throw std::runtime_error("PLY body size");
  for (std::uint64_t i = 0; i < p.vertices; ++i, at += stride) {
    p.mesh.positions.push_back({f32(file, at), f32(file, at + 4), f32(file, at + 8)});
    p.mesh.normals.push_back({f32(file, at + 12), f32(file, at + 16), f32(file, at + 20)});
    if (coloured) {
      const auto byte = [&](std::size_t k) {
        return static_cast<int>(static_cast<unsigned char>(file[at + k]));
      };
      p.colours.push_back({byte(24), byte(25), byte(26)});
    }
  }
  for (std::uint64_t i = 0; i < p.faces; ++i, at += 13) {
    if (file[at] != 3) throw std::runtime_error("a face that is not a triangle");
    p.mesh.triangles.push_back({u32(file, at + 1), u32(file, at + 5), u32(file, at + 9)});
  }
  return p;
}

// ---------------------------------------------------------------- STL

struct StlTriangle {
  Point normal;
  std::array<Point, 3> corners;
};

inline std::vector<StlTriangle> readStl(const std::string& file, std::string* header = nullptr) {
  if (file.size() < 84) throw std::runtime_error("STL shorter than its header");
  const std::uint32_t count = u32(file, 80);
  if (file.size() != 84 + 50ull * count) throw std::runtime_error("STL size is not its count's");
  if (header) *header = file.substr(0, 80);
  std::vector<StlTriangle> triangles;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 84 + 50ull * i;
    StlTriangle t;
    t.normal = {f32(file, at), f32(file, at + 4), f32(file, at + 8)};
    for (int c = 0; c < 3; ++c) {
      const std::size_t p = at + 12 + 12 * c;
      t.corners[c] = {f32(file, p), f32(file, p + 4), f32(file, p + 8)};
    }
    triangles.push_back(t);
  }
  return triangles;
}

// An STL's triangles as an indexed mesh, corners joined where they are the
// same point, as slicers read them.
inline IndexedMesh joinCorners(const std::vector<StlTriangle>& stl) {
  IndexedMesh mesh;
  std::map<Point, std::uint32_t> numbers;
  for (const StlTriangle& t : stl) {
    Triangle tri;
    for (int c = 0; c < 3; ++c) {
      auto [it, added] =
          numbers.emplace(t.corners[c], static_cast<std::uint32_t>(mesh.positions.size()));
      if (added) mesh.positions.push_back(t.corners[c]);
      tri[c] = it->second;
    }
    mesh.triangles.push_back(tri);
  }
  return mesh;
}

// A binary STL of `mesh`'s triangles (normals left 0), for admesh.
inline std::string stlOf(const IndexedMesh& mesh) {
  std::string out(80, '\0');
  const auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  const auto putFloat = [&](float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put(bits);
  };
  put(static_cast<std::uint32_t>(mesh.triangles.size()));
  for (const Triangle& t : mesh.triangles) {
    for (int i = 0; i < 3; ++i) putFloat(0.0f);
    for (std::uint32_t v : t) {
      for (float c : mesh.positions.at(v)) putFloat(c);
    }
    out += std::string(2, '\0');
  }
  return out;
}

}  // namespace huva::testing::mesh
