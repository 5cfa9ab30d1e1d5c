#include "input/swc_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "input/number_text.h"
#include "input/reader_kit.h"

namespace huva {
namespace {

constexpr std::int64_t ROOT_PARENT = -1;
constexpr std::uint32_t NO_SAMPLE = UINT32_MAX;

struct Sample {
  std::int64_t id;
  std::int64_t parentId;
  std::int64_t line;
  std::int64_t type;
  double point[3];
  std::uint32_t text;  // where the sample's "X Y Z radius" text starts in the arena
  std::uint32_t textLength;
  std::uint32_t parent = NO_SAMPLE;
  std::uint32_t onlyChild = NO_SAMPLE;  // meaningful when children == 1
  std::uint32_t children = 0;
  std::uint32_t soma = NO_SAMPLE;  // a soma sample's group (somas_), by its type-1 links
};

constexpr std::int64_t SOMA_TYPE = 1;

// Three-point soma: how far the side samples may lie from where the
// convention puts them (the centre's radius from it, on opposite sides), as
// a share of that radius; files round their numbers.
constexpr double THREE_POINT_TOLERANCE = 0.05;
// Contour soma: every radius of the outline is below this share of its extent.
constexpr double CONTOUR_RADIUS_SHARE = 0.1;

// The type-1 samples linked to each other through their parents. A group
// whose top is a root is drawn as one sphere when it is a one-point soma,
// a three-point soma or a contour; every other group as its samples say.
struct SomaGroup {
  std::uint32_t top = NO_SAMPLE;
  std::uint32_t count = 0;
  std::uint32_t firstMembers[3] = {NO_SAMPLE, NO_SAMPLE, NO_SAMPLE};
  double sum[3] = {0, 0, 0};
  double low[3] = {0, 0, 0};
  double high[3] = {0, 0, 0};
  double largestRadius = 0.0;
  double distanceSum = 0.0;  // a contour's: of its points from the centroid
  bool contour = false;
  bool sphere = false;
  double centre[3] = {0, 0, 0};
  double radius = 0.0;
  std::string text;  // the sphere's "X Y Z radius"
};

constexpr const char* FIELD_NAMES[7] = {"sample number", "type",   "X coordinate", "Y coordinate",
                                        "Z coordinate",  "radius", "parent"};

// Splits a line into its blank-separated fields; at most `limit` + 1 are kept.
std::size_t splitFields(std::string_view line, std::string_view (&fields)[8]) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isWhiteSpace(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t start = at;
    while (at < line.size() && !isWhiteSpace(line[at])) ++at;
    if (count < 8) fields[count] = line.substr(start, at - start);
    ++count;
  }
  return count;
}

double distanceBetween(const double (&a)[3], const double (&b)[3]) {
  double square = 0.0;
  for (int axis = 0; axis < 3; ++axis) square += (a[axis] - b[axis]) * (a[axis] - b[axis]);
  return std::sqrt(square);
}

class SwcReader {
 public:
  SwcReader(const std::string& inputName, ConvertedInput& model, ConversionProblems& problems)
      : name_(inputName), model_(model), problems_(problems) {}

  bool take(std::string_view line, std::int64_t number);
  void reserve(std::uint64_t fileSize);
  bool finish();

 private:
  void fault(std::int64_t line, const std::string& text) {
    problems_.push_back(problemAt(name_, line, text));
  }
  bool linkParents();
  std::optional<std::uint32_t> find(std::int64_t id) const;
  void remember(std::int64_t id);
  void groupSomas();
  void shapeSoma(SomaGroup& group);
  void writeStrands();
  void addDot(TraceBuilder& builder, const Sample& s) const;
  void startOnSoma(TraceBuilder& builder, const Sample& parent, const Sample& head);
  std::string_view radiusText(const Sample& s) const;
  double radiusOf(const Sample& s) const;

  const std::string& name_;
  ConvertedInput& model_;
  ConversionProblems& problems_;
  std::vector<Sample> samples_;
  std::string arena_;  // every sample's dot text, one after the other
  bool dense_ = true;
  std::int64_t firstId_ = 0;
  std::unordered_map<std::int64_t, std::uint32_t> index_;
  std::vector<SomaGroup> somas_;
  std::string line_;
};

// A sample line holds at least 14 bytes ("1 1 0 0 0 1 -1" and a line
// feed); real files hold 30 to 60. Room for the likely count is set aside:
// untouched room costs no memory.
void SwcReader::reserve(std::uint64_t fileSize) {
  constexpr std::uint64_t LIMIT = std::uint64_t{1} << 32;
  std::uint64_t size = std::min(fileSize, LIMIT);
  samples_.reserve(static_cast<std::size_t>(size / 24));
  arena_.reserve(static_cast<std::size_t>(size));
  model_.dots.reserve(static_cast<std::size_t>(size + size / 8));
}

bool SwcReader::take(std::string_view line, std::int64_t number) {
  std::size_t first = 0;
  while (first < line.size() && isWhiteSpace(line[first])) ++first;
  if (first == line.size() || line[first] == '#') return true;

  std::string_view fields[8];
  std::size_t count = splitFields(line, fields);
  if (count != 7) {
    fault(number, "expected 7 fields (sample number, type, X, Y, Z, radius, parent), found " +
                      std::to_string(count));
    return true;
  }
  std::int64_t whole[3];  // sample number, type, parent
  const int wholeFields[3] = {0, 1, 6};
  for (int i = 0; i < 3; ++i) {
    std::optional<std::int64_t> value = readWholeNumber(fields[wholeFields[i]]);
    if (!value) {
      fault(number, std::string("the ") + FIELD_NAMES[wholeFields[i]] +
                        " is not a whole number: '" + std::string(fields[wholeFields[i]]) + "'");
      return true;
    }
    whole[i] = *value;
  }
  Sample sample{};
  sample.id = whole[0];
  sample.type = whole[1];
  sample.parentId = whole[2];
  sample.line = number;
  double values[4] = {0, 0, 0, 0};
  bool plain[4];
  for (int i = 0; i < 4; ++i) {
    std::string_view field = fields[2 + i];
    plain[i] = isPlainNumber(field);
    if (i == 3 && plain[i]) break;  // a plain radius is in range; its value is not needed
    std::optional<double> value = readDecimal(field);
    if (!value || !(std::fabs(*value) < VALUE_LIMIT)) {
      fault(number, std::string("the ") + FIELD_NAMES[2 + i] +
                        (value ? " is out of range: '" : " is not a number below 1e150: '") +
                        std::string(field) + "'");
      return true;
    }
    values[i] = *value;
  }
  if (std::optional<std::uint32_t> earlier = find(sample.id)) {
    fault(number, "sample number " + std::to_string(sample.id) + " is already used on line " +
                      std::to_string(samples_[*earlier].line));
    return true;
  }
  if (samples_.size() >= NO_SAMPLE - 1 || arena_.size() >= UINT32_MAX - 2000) {
    fault(number, "too many samples");
    return false;
  }
  std::size_t start = arena_.size();
  for (int i = 0; i < 3; ++i) sample.point[i] = values[i];
  if (plain[0] && plain[1] && plain[2] && plain[3]) {
    // The line's own text from X to the radius, blanks and tabs between.
    arena_.append(fields[2].data(),
                  static_cast<std::size_t>(fields[5].data() + fields[5].size() - fields[2].data()));
  } else {
    for (int i = 0; i < 4; ++i) {
      if (i > 0) arena_ += ' ';
      appendDotField(arena_, fields[2 + i], values[i]);
    }
  }
  sample.text = static_cast<std::uint32_t>(start);
  sample.textLength = static_cast<std::uint32_t>(arena_.size() - start);
  remember(sample.id);
  samples_.push_back(sample);
  return true;
}

// Sample numbers usually count up by one from the first: while they do, a
// sample's place follows from its number; after the first that does not,
// a hash table holds them.
std::optional<std::uint32_t> SwcReader::find(std::int64_t id) const {
  if (dense_) {
    if (samples_.empty() || id < firstId_) return std::nullopt;
    std::uint64_t place = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(firstId_);
    if (place >= samples_.size()) return std::nullopt;
    return static_cast<std::uint32_t>(place);
  }
  auto found = index_.find(id);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

void SwcReader::remember(std::int64_t id) {
  auto place = static_cast<std::uint32_t>(samples_.size());
  if (dense_) {
    if (samples_.empty()) {
      firstId_ = id;
      return;
    }
    const std::int64_t last = samples_.back().id;
    if (last != INT64_MAX && id == last + 1) return;
    dense_ = false;
    index_.reserve(samples_.size() * 2);
    for (std::uint32_t i = 0; i < samples_.size(); ++i) index_.emplace(samples_[i].id, i);
  }
  index_.emplace(id, place);
}

// Links every sample to its parent, which must come before it.
bool SwcReader::linkParents() {
  for (std::uint32_t i = 0; i < samples_.size(); ++i) {
    Sample& s = samples_[i];
    if (s.parentId == ROOT_PARENT) continue;
    std::optional<std::uint32_t> found = find(s.parentId);
    if (!found) {
      fault(s.line, "parent " + std::to_string(s.parentId) + " of sample " + std::to_string(s.id) +
                        " does not exist");
      continue;
    }
    if (*found >= i) {
      fault(s.line,
            "parent " + std::to_string(s.parentId) + " of sample " + std::to_string(s.id) +
                (*found == i ? " is the sample itself"
                             : " comes later, on line " + std::to_string(samples_[*found].line)));
      continue;
    }
    s.parent = *found;
    Sample& parent = samples_[*found];
    ++parent.children;
    parent.onlyChild = i;
  }
  return problems_.empty();
}

void SwcReader::addDot(TraceBuilder& builder, const Sample& s) const {
  builder.addDotText(std::string_view(arena_).substr(s.text, s.textLength), s.point[0], s.point[1],
                     s.point[2]);
}

// The last field of a sample's dot text.
std::string_view SwcReader::radiusText(const Sample& s) const {
  std::string_view text = std::string_view(arena_).substr(s.text, s.textLength);
  std::size_t at = text.size();
  while (at > 0 && !isWhiteSpace(text[at - 1])) --at;
  return text.substr(at);
}

double SwcReader::radiusOf(const Sample& s) const {
  return readDecimal(radiusText(s)).value_or(0.0);
}

// Gathers the type-1 samples into groups linked through their parents and
// decides how each is drawn.
void SwcReader::groupSomas() {
  for (std::uint32_t i = 0; i < samples_.size(); ++i) {
    Sample& s = samples_[i];
    if (s.type != SOMA_TYPE) continue;
    if (s.parent != NO_SAMPLE && samples_[s.parent].type == SOMA_TYPE) {
      s.soma = samples_[s.parent].soma;
    } else {
      s.soma = static_cast<std::uint32_t>(somas_.size());
      somas_.emplace_back().top = i;
    }
    SomaGroup& group = somas_[s.soma];
    const double radius = radiusOf(s);
    for (int axis = 0; axis < 3; ++axis) {
      const double v = s.point[axis];
      group.sum[axis] += v;
      if (group.count == 0 || v < group.low[axis]) group.low[axis] = v;
      if (group.count == 0 || v > group.high[axis]) group.high[axis] = v;
    }
    if (group.count == 0 || radius > group.largestRadius) group.largestRadius = radius;
    if (group.count < 3) group.firstMembers[group.count] = i;
    ++group.count;
  }
  if (somas_.empty()) return;
  for (SomaGroup& group : somas_) {
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      group.centre[axis] = group.sum[axis] / group.count;
      extent = std::max(extent, group.high[axis] - group.low[axis]);
    }
    group.contour = group.count > 3 && samples_[group.top].parent == NO_SAMPLE && extent > 0.0 &&
                    group.largestRadius < CONTOUR_RADIUS_SHARE * extent;
  }
  // A contour's radius: the mean distance of its points from the centroid.
  for (const Sample& s : samples_) {
    if (s.soma == NO_SAMPLE || !somas_[s.soma].contour) continue;
    SomaGroup& group = somas_[s.soma];
    double square = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double d = s.point[axis] - group.centre[axis];
      square += d * d;
    }
    group.distanceSum += std::sqrt(square);
  }
  for (SomaGroup& group : somas_) shapeSoma(group);
}

void SwcReader::shapeSoma(SomaGroup& group) {
  const Sample& top = samples_[group.top];
  if (top.parent != NO_SAMPLE) return;  // hangs on a neurite: as its samples say
  auto takeSample = [&](const Sample& s) {
    group.sphere = true;
    for (int axis = 0; axis < 3; ++axis) group.centre[axis] = s.point[axis];
    group.radius = radiusOf(s);
    group.text.assign(std::string_view(arena_).substr(s.text, s.textLength));
  };
  if (group.count == 1) {
    takeSample(top);
  } else if (group.count == 3) {
    // NeuroMorpho's three-point soma: the centre and, as its children, two
    // samples at the centre's radius from it on opposite sides (along y).
    const Sample& a = samples_[group.firstMembers[1]];
    const Sample& b = samples_[group.firstMembers[2]];
    const double r = radiusOf(top);
    const double slack = THREE_POINT_TOLERANCE * r;
    double across[3];
    for (int axis = 0; axis < 3; ++axis) {
      across[axis] = (a.point[axis] - top.point[axis]) + (b.point[axis] - top.point[axis]);
    }
    const double origin[3] = {0, 0, 0};
    if (r > 0.0 && a.parent == group.top && b.parent == group.top &&
        std::fabs(distanceBetween(a.point, top.point) - r) <= slack &&
        std::fabs(distanceBetween(b.point, top.point) - r) <= slack &&
        distanceBetween(across, origin) <= slack) {
      takeSample(top);
    }
  } else if (group.contour) {
    group.sphere = true;
    group.radius = group.distanceSum / group.count;
    group.text.clear();
    for (int axis = 0; axis < 3; ++axis) {
      appendDotField(group.text, "", group.centre[axis]);
      group.text += ' ';
    }
    appendDotField(group.text, "", group.radius);
  }
}

// A neurite that leaves the soma starts with its own first radius where its
// line from the soma's centre meets the soma's surface, or at its first
// sample when that lies within the soma. The soma is its sphere, or for a
// soma drawn as its samples say, the sphere of the sample the neurite hangs on.
void SwcReader::startOnSoma(TraceBuilder& builder, const Sample& parent, const Sample& head) {
  const SomaGroup& group = somas_[parent.soma];
  double centre[3];
  double radius;
  if (group.sphere) {
    for (int axis = 0; axis < 3; ++axis) centre[axis] = group.centre[axis];
    radius = group.radius;
  } else {
    for (int axis = 0; axis < 3; ++axis) centre[axis] = parent.point[axis];
    radius = radiusOf(parent);
  }
  radius = std::fabs(radius);
  const double distance = distanceBetween(head.point, centre);
  if (distance <= radius) return;
  double start[3];
  for (int axis = 0; axis < 3; ++axis) {
    start[axis] = centre[axis] + (head.point[axis] - centre[axis]) * (radius / distance);
  }
  if (start[0] == head.point[0] && start[1] == head.point[1] && start[2] == head.point[2]) return;
  line_.clear();
  for (int axis = 0; axis < 3; ++axis) {
    appendDotField(line_, "", start[axis]);
    line_ += ' ';
  }
  line_ += radiusText(head);
  builder.addDotText(line_, start[0], start[1], start[2]);
}

void SwcReader::writeStrands() {
  TraceBuilder builder(model_);
  for (std::uint32_t i = 0; i < samples_.size(); ++i) {
    const Sample& head = samples_[i];
    if (head.soma != NO_SAMPLE && somas_[head.soma].sphere) {
      const SomaGroup& group = somas_[head.soma];
      if (group.top != i) continue;  // drawn by the group's sphere
      builder.breakStrand(std::to_string(SOMA_TYPE));
      builder.addDotText(group.text, group.centre[0], group.centre[1], group.centre[2]);
      continue;
    }
    bool root = head.parent == NO_SAMPLE;
    if (!root) {
      const Sample& parent = samples_[head.parent];
      bool continuesParent = parent.children == 1 && parent.type == head.type;
      if (continuesParent) continue;
    } else if (head.children > 1) {
      continue;  // every section leaving this root starts with its dot
    }
    builder.breakStrand(std::to_string(head.type));
    if (!root) {
      const Sample& parent = samples_[head.parent];
      if (parent.soma != NO_SAMPLE && head.type != SOMA_TYPE) {
        startOnSoma(builder, parent, head);
      } else {
        addDot(builder, parent);
      }
    }
    addDot(builder, head);
    const Sample* at = &head;
    while (at->children == 1) {
      const Sample& next = samples_[at->onlyChild];
      if (next.type != at->type) break;
      addDot(builder, next);
      at = &next;
    }
  }
}

bool SwcReader::finish() {
  if (!problems_.empty()) return false;
  if (samples_.empty()) {
    fault(0, "no sample in the file");
    return false;
  }
  if (!linkParents()) return false;
  model_.samples = static_cast<std::int64_t>(samples_.size());
  groupSomas();
  writeStrands();
  return true;
}

}  // namespace

std::string swcTypeName(std::string_view type) {
  if (type == "1") return "soma";
  if (type == "2") return "axon";
  if (type == "3") return "basal_dendrite";
  if (type == "4") return "apical_dendrite";
  return "type_" + std::string(type);
}

bool readSwc(LineSource& in, const std::string& inputName, std::uint64_t sizeHint,
             ConvertedInput& model, ConversionProblems& problems) {
  SwcReader reader(inputName, model, problems);
  reader.reserve(sizeHint);
  if (!forEachLine(in, [&](std::string_view line, std::int64_t number) {
        return reader.take(line, number);
      })) {
    model.readError = true;
    problems.push_back(problemAt(inputName, 0, "the file cannot be read"));
    return false;
  }
  return reader.finish();
}

}  // namespace huva
