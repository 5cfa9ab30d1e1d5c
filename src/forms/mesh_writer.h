#pragma once

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "forms/form_refusal.h"
#include "geometry/framing.h"
#include "geometry/recent_dots.h"
#include "geometry/skin.h"
#include "geometry/tessellation.h"
#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"

namespace huva {

inline constexpr std::string_view COORDINATE_LIMIT_TEXT =
    "\nSorry, the mesh reaches coordinates beyond the 32-bit numbers of a .glb, .ply or .stl "
    "file\n";

// Little-endian numbers written in place, whatever the machine's order.
inline char* putU32(char* at, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &v, 4);
  } else {
    at[0] = static_cast<char>(v);
    at[1] = static_cast<char>(v >> 8);
    at[2] = static_cast<char>(v >> 16);
    at[3] = static_cast<char>(v >> 24);
  }
  return at + 4;
}
inline char* putU16(char* at, std::uint16_t v) {
  at[0] = static_cast<char>(v);
  at[1] = static_cast<char>(v >> 8);
  return at + 2;
}
inline char* putF32(char* at, float v) { return putU32(at, std::bit_cast<std::uint32_t>(v)); }
inline char* putVec3(char* at, const Vec3& v) {
  at = putF32(at, static_cast<float>(v.x));
  at = putF32(at, static_cast<float>(v.y));
  return putF32(at, static_cast<float>(v.z));
}

// The box of the float32 values actually stored.
struct StoredBox {
  bool empty = true;
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};

  void take(const Vec3& v) {
    const float f[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    for (int i = 0; i < 3; ++i) {
      if (empty || f[i] < min[i]) min[i] = f[i];
      if (empty || f[i] > max[i]) max[i] = f[i];
    }
    empty = false;
  }
  void take(const StoredBox& other) {
    if (other.empty) return;
    for (int i = 0; i < 3; ++i) {
      if (empty || other.min[i] < min[i]) min[i] = other.min[i];
      if (empty || other.max[i] > max[i]) max[i] = other.max[i];
    }
    empty = false;
  }
};

// One strand that holds triangles: its number among all strands of the dot
// file (from 1), its counts and, where the form needs it, its box.
struct StrandMesh {
  std::int64_t number = 0;
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  StoredBox box;
};

// Bytes put in place and then committed, as into an OutputStream, kept in
// memory: a part encoded away from the stream.
struct ByteRun {
  char* reserve(std::size_t n) {
    if (room_ - used < n) grow(n);
    return bytes_.get() + used;
  }
  void commit(std::size_t n) { used += n; }
  std::string_view text() const { return {bytes_.get(), used}; }

  std::size_t used = 0;

 private:
  // Grows by half, without filling: only the bytes written take memory.
  void grow(std::size_t n) {
    const std::size_t room = std::max(used + n, room_ + room_ / 2);
    std::unique_ptr<char[]> bytes(new char[room]);
    if (used > 0) std::memcpy(bytes.get(), bytes_.get(), used);
    bytes_ = std::move(bytes);
    room_ = room;
  }
  std::unique_ptr<char[]> bytes_;
  std::size_t room_ = 0;
};

// Where a part goes: `firstVertex` vertices of its strand and `fileVertex`
// of the file are before it; `tag` is what the form noted for the strand
// when the part was made (MeshWriter::partTag).
struct PartPlace {
  std::uint64_t firstVertex = 0;
  std::uint64_t fileVertex = 0;
  std::uint32_t tag = 0;
};

// Where a form's parts go when their bytes have fixed sizes: after the
// file's start, every vertex takes `vertexBytes` and every triangle
// `triangleBytes` of the main run; a later run (the faces, the indices)
// starts `laterStart` bytes after the main run's start, with
// `laterTriangleBytes` a triangle. A run of strands can then be written at
// its own place as soon as the counts before it are known.
struct PartLayout {
  std::uint64_t vertexBytes = 0;
  std::uint64_t triangleBytes = 0;
  std::uint64_t laterStart = 0;
  std::uint64_t laterTriangleBytes = 0;
};

class PageReserver;
class PartWorkers;
class StrandLanes;

// Bytes that belong to a later place of the output than the stream has
// reached (a form whose vertices and faces are two runs of the file). On a
// seekable file they are written at their place directly; on anything else
// they wait in an unnamed scratch file and follow when `finish` is called.
class LaterRegion {
 public:
  LaterRegion() = default;
  ~LaterRegion();
  LaterRegion(const LaterRegion&) = delete;
  LaterRegion& operator=(const LaterRegion&) = delete;

  // Starts the run `offset` bytes after the point `out` has reached now.
  // On a seekable output of a threaded stream a thread of the region's own
  // writes each full buffer while the next one fills.
  void start(OutputStream& out, std::uint64_t offset);
  char* reserve(std::size_t n) {
    if (buffer_.size() - used_ < n) makeRoom(n);
    return buffer_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  void write(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
  }
  // Writes what is left: at its place, or after everything in `out`.
  // Throws FormRefusal on a failed write.
  void finish();

 private:
  void makeRoom(std::size_t n);
  void drain();
  // Writes `count` bytes at the file offset `at`; false when it fails.
  bool writeAt(const char* bytes, std::size_t count, std::uint64_t at);
  void writeLater();    // the region's thread
  void waitWritten();   // until the thread holds no buffer
  void stopThread();

  OutputStream* out_ = nullptr;
  int fd_ = -1;           // the seekable output, or -1
  std::uint64_t at_ = 0;  // the file offset of the next byte there
  std::FILE* spill_ = nullptr;
  bool failed_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;

  // The region's thread: the buffer it writes, where, and whether it failed.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> writing_;
  std::size_t writingCount_ = 0;
  std::uint64_t writingAt_ = 0;
  bool holding_ = false;  // the thread has a buffer to write
  bool stopping_ = false;
  bool writeFailed_ = false;
};

// The part of every mesh form that follows the walk: it makes the triangles
// of every sphere and connector, counts them in the measuring pass and hands
// them to the form in the writing pass, strand by strand.
class MeshWriter : public SceneWriter, private PartSink, private StrandSkin::PlanSink {
 public:
  // `needsBoxes`: the form lists every strand with the box of its stored
  // positions (which the measuring pass then computes).
  MeshWriter(const SceneSettings& settings, OutputStream& out, bool needsBoxes);
  ~MeshWriter() override;

  void writePreamble() override {}
  void openModel(const ModelOutline& outline) override;
  void openStrand(bool separated) override;
  void closeStrand(const Extents& strandBox) override;
  void closeModel(const Extents& modelBox) override;
  bool wantsMeasuringPass() const override { return true; }
  void beginPass(bool measuring) override;
  bool handsCallsOn() const override;
  void writeEmptyModel() override { writeEmptyFile(); }

  void writeDot(const DotPoint& dot) override;
  void writeCylinder(const Segment& segment) override;
  void writeTaper(const Segment& segment, const Taper& taper) override;

 protected:
  // The writing pass begins: the totals and strands are known and fit the
  // form's limits (checkLimits has passed).
  virtual void startFile() = 0;
  // Throws FormRefusal when the model does not fit the form.
  virtual void checkLimits() = 0;
  virtual void startStrandData(const StrandMesh& /*strand*/) {}
  // One part's vertices and triangles; `firstVertex` is the number of
  // vertices before it in its strand, `fileVertex` in the whole file. The
  // part's first part.earlier.size() positions are written already (see
  // MeshPart); vertexNumber() numbers a corner.
  virtual void writePart(const MeshPart& part, std::uint64_t firstVertex,
                         std::uint64_t fileVertex) = 0;
  virtual void endStrandData(const StrandMesh& /*strand*/) {}
  // A form that can encode a part away from its stream, on another thread
  // (encodePart must then read nothing that changes, and write only into
  // `main`, the bytes writePart writes to the stream, and `later`, those it
  // writes to a later region); writeEncoded then writes such bytes, in
  // order. A threaded stream then has the skin's zones made and encoded on
  // workers, in batches written in the order of the parts.
  virtual bool encodesElsewhere() const { return false; }
  virtual void encodePart(const MeshPart& /*part*/, const PartPlace& /*place*/,
                          ByteRun& /*main*/, ByteRun& /*later*/) const {}
  virtual void writeEncoded(std::string_view /*main*/, std::string_view /*later*/) {}
  // What encodePart needs of the strand being written (PartPlace::tag).
  virtual std::uint32_t partTag() { return 0; }
  // A form that encodes elsewhere and whose parts' bytes have fixed sizes
  // fills `layout` and returns true (asked after startFile, which has then
  // written everything before the parts into the stream): strands apart
  // are then made on lanes, each run of them written at its place in the
  // file. False keeps the parts in the stream's order.
  virtual bool placesParts(PartLayout& /*layout*/) const { return false; }
  // The bytes each vertex and each triangle of the parts take in the file,
  // known before the measuring pass, for a form that will place its parts
  // (placesParts): the file is then at least as long as the parts counted
  // so far, and its pages can be had before they are written.
  virtual bool partBytes(std::uint64_t& /*vertex*/, std::uint64_t& /*triangle*/) const {
    return false;
  }
  virtual void finishFile() = 0;
  // The file of a dot file without dots.
  virtual void writeEmptyFile() = 0;

  // The number in its strand of corner `corner` of a part written after
  // `firstVertex` vertices of the strand.
  static std::uint64_t vertexNumber(const MeshPart& part, std::uint32_t corner,
                                    std::uint64_t firstVertex) {
    const std::size_t earlier = part.earlier.size();
    return corner < earlier ? part.earlier[corner] : firstVertex + (corner - earlier);
  }

  // Stops the workers and lanes, which call the form: its destructor
  // calls this first.
  void stopWork();

  const SceneSettings& settings() const { return s_; }
  OutputStream& out() { return out_; }
  std::uint64_t totalVertices() const { return totalVertices_; }
  std::uint64_t totalTriangles() const { return totalTriangles_; }
  const std::vector<StrandMesh>& strands() const { return strands_; }
  const StoredBox& modelBox() const { return modelStored_; }
  // The spheres and connector ends of the model, taken in by the measuring
  // pass as the complete POV-Ray scene takes them in for its camera (only
  // for a form that needs the boxes).
  const Framing& framing() const { return framing_; }
  // The number among all strands of the strand being written (from 1).
  std::int64_t strandNumber() const { return strandNumber_; }

 private:
  void startStrand();
  void endStrand();
  void addPart(bool sphere, const DotPoint& a, const DotPoint& b);
  // A part of the strand's skin.
  void take(const MeshPart& part) override;
  void count(const MeshPart& part, std::size_t triangles) override;
  void count(std::size_t vertices, std::size_t triangles) override;
  // A zone of the skin, made and encoded on a worker.
  void planned(const StrandSkin& planner, std::size_t vertices, std::size_t triangles) override;
  // Writes `part` now, or hands it to the workers' batches in its place.
  void put(const MeshPart& part);
  PartPlace placeHere();
  // The measuring lanes' counts and boxes, into the totals and the list,
  // and the runs of strands they counted.
  void takeLanes();
  // Writing pass: lanes that make runs of strands and write each at its
  // place in the file, where that can be done; true if they were started.
  bool startPlacingLanes();
  // The connector as the skin takes it, or as its own closed part.
  void addConnector(const Segment& segment, const DotPoint& base, const DotPoint& apex);
  // /m, measuring pass: the walk's strand just closed is one dot alone.
  void rememberLone();
  // /m, measuring pass: `first`, the first dot of a strand, cuts the
  // spheres of remembered lone dots; their counts and boxes follow.
  void cutLoneSpheres(const DotPoint& first);
  // Hands the skin a dot of its strand (`index`: its number among the
  // walk's dots) and, measuring, notes a zone the strand takes over.
  void giveDot(const DotPoint& dot, const DotPoint* around, const DotPoint* cutBy,
               std::uint64_t index);
  void noteTakeOver();
  // /m, measuring pass: the first connector of a strand, from its first
  // dot, may be a sibling's of a strand that took that dot over; the
  // zone it took over, its counts and box follow.
  void findSibling(const DotPoint& from, const DotPoint& to);
  // Makes the skin's held end (`from`, `to`: the next strand's first
  // connector, or null), closes that strand, opens the next and hands it
  // its first dot, if they wait.
  void releaseHeld(const DotPoint* from, const DotPoint* to);

  const SceneSettings& s_;
  OutputStream& out_;
  bool needsBoxes_;
  Tessellator tessellator_;
  bool skinned_;  // the strands are skins, not closed parts each
  StrandSkin skin_;
  RecentDots recentDots_;  // /m: where a strand's first dot lies inside an earlier one
  bool strandStarted_ = false;
  // /m: the skin holds the end of the strand before (its last dot may be
  // where the next strand starts) until the next strand's first connector
  // shows; meanwhile that strand's opening and first dot wait.
  bool holding_ = false;
  bool openWaits_ = false;
  bool firstDotWaits_ = false;
  DotPoint waitingDot_;
  bool waitingInside_ = false;
  DotPoint waitingAround_;
  bool waitingCut_ = false;
  DotPoint waitingCutBy_;
  // /m: a strand of one dot whose sphere the first dot of a later strand
  // cuts is made without its part inside that sphere, closed by the disc
  // where the two meet (StrandSkin::cutSphere), the cut taking the most
  // away where several do. The measuring pass looks for cuts of the last
  // LONE_CAPACITY such strands and corrects their counts and boxes (it has
  // counted them whole by then); the writing pass makes them. At most
  // MAX_LONE_CUTS strands of a file are cut, so that memory stays bounded.
  static constexpr std::size_t LONE_CAPACITY = 1024;
  static constexpr std::size_t MAX_LONE_CUTS = 1 << 16;
  struct LoneSphere {
    DotPoint dot;
    std::uint64_t dotIndex = 0;
    std::size_t listed = SIZE_MAX;  // its place in strands_, if listed
    std::uint64_t vertices = 0, triangles = 0;  // as counted now
    double sine = 2.0;             // its cut's place (StrandSkin::loneCut), 2 while uncut
    std::size_t cut = SIZE_MAX;    // its place in loneCuts_
  };
  struct LoneCut {
    std::uint64_t dotIndex;  // the lone dot's number among the walk's dots
    DotPoint by;
  };
  std::vector<LoneSphere> lones_;
  std::size_t nextLone_ = 0;  // the oldest, once lones_ is full
  std::vector<LoneCut> loneCuts_;
  std::size_t nextCut_ = 0;  // writing pass: the next cut to make
  bool boxesCut_ = false;    // a listed strand's box shrank
  StoredBox unlistedBox_;    // of the strands not listed
  // /m: a strand that takes over the last dot of the strand before (a
  // first branch) leaves out of that zone what the first cone of a later
  // strand from the same dot (its sibling) covers (StrandSkin::setSibling).
  // The measuring pass remembers the last TAKE_OVER_CAPACITY take-overs,
  // with the box of their strand's other parts, and corrects the counts and
  // box of the one a sibling starts from; at most MAX_SIBLING_CUTS a file.
  static constexpr std::size_t TAKE_OVER_CAPACITY = 256;
  static constexpr std::size_t MAX_SIBLING_CUTS = 1 << 15;
  struct TakeOverSeen {
    StrandSkin::TakeOver takeOver;
    std::uint64_t dotIndex = 0;     // the strand's first dot
    std::size_t listed = SIZE_MAX;  // its place in strands_, if listed
    StoredBox restBox;              // of the strand's parts after the zone
    bool siblingFound = false;
  };
  struct SiblingCut {
    std::uint64_t dotIndex;  // the first dot of the strand that took over
    DotPoint from, to;       // its sibling's first connector
  };
  std::vector<TakeOverSeen> takeOvers_;
  std::size_t nextTakeOver_ = 0;  // the oldest, once takeOvers_ is full
  std::vector<SiblingCut> siblingCuts_;
  std::size_t nextSibling_ = 0;  // writing pass: the next one to give
  // Measuring: the strand being made, whether it took its first zone over,
  // and the box of its parts after that zone.
  bool strandTookOver_ = false;
  StrandSkin::TakeOver strandTakeOver_;
  StoredBox restBox_;
  std::uint64_t strandFirstIndex_ = 0;
  bool firstIndexPending_ = false;
  std::uint64_t waitingIndex_ = 0;
  bool waitingSibling_ = false;
  DotPoint waitingSiblingFrom_, waitingSiblingTo_;
  MeshPart wholeZone_, coveredZone_;  // scratch of findSibling
  std::uint64_t dotIndex_ = 0;  // the walk's dots so far
  // The walk's strand: its dots so far, whether it has a connector, its
  // last dot and that dot's number.
  int walkDots_ = 0;
  bool walkConnector_ = false;
  DotPoint walkDot_;
  std::uint64_t walkDotIndex_ = 0;
  MeshPart part_;
  bool measuring_ = true;
  bool tooLargeCoordinates_ = false;
  std::int64_t strandNumber_ = 0;
  StrandMesh current_;
  std::vector<StrandMesh> strands_;
  std::size_t nextListed_ = 0;  // writing pass: the next listed strand
  bool currentListed_ = false;
  std::uint64_t totalVertices_ = 0;
  std::uint64_t totalTriangles_ = 0;
  std::uint64_t writtenVertices_ = 0;
  StoredBox modelStored_;
  Framing framing_;
  std::unique_ptr<PartWorkers> workers_;  // writing pass: the zones' workers, or null
  // The strands' lanes, or null: measuring, each counts its strands; writing,
  // each makes its runs of strands and writes them at their places.
  std::unique_ptr<StrandLanes> lanes_;
  // Measuring with lanes into the run's own file: the file's pages had
  // ahead of the writing pass, as far as the parts counted reach.
  std::unique_ptr<PageReserver> reserver_;
  // The runs of strands the measuring lanes counted, in order, with the
  // vertices and triangles before each (a run is a lane's in both passes).
  struct StrandRun {
    std::uint64_t strands = 0;
    std::uint64_t vertices = 0, triangles = 0;
    std::uint64_t firstVertex = 0, firstTriangle = 0;
  };
  std::vector<StrandRun> runs_;
  bool runsCounted_ = false;  // the measuring pass counted every strand in runs_
  friend class PartWorkers;
  friend class StrandLanes;
};

}  // namespace huva
