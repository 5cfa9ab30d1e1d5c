#include "forms/mesh_writer.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <system_error>
#include <unistd.h>

#include "geometry/cone_ends.h"
#include "geometry/taper.h"
#include "output/worker_thread.h"

namespace huva {
namespace {

constexpr std::size_t REGION_BUFFER_SIZE = 1 << 20;

// The sphere of `dot`, and every vertex made from it, has coordinates a
// float32 holds.
bool fitsFloat(const DotPoint& dot) {
  const double r = std::fabs(dot.radius);
  return std::fabs(dot.x) + r <= FLT_MAX && std::fabs(dot.y) + r <= FLT_MAX &&
         std::fabs(dot.z) + r <= FLT_MAX;
}

}  // namespace

LaterRegion::~LaterRegion() {
  stopThread();
  if (spill_ != nullptr) std::fclose(spill_);
}

void LaterRegion::start(OutputStream& out, std::uint64_t offset) {
  out_ = &out;
  buffer_.resize(REGION_BUFFER_SIZE);
  used_ = 0;
  failed_ = false;
  // Writing at the descriptor itself begins the output (an output written
  // in place is emptied first).
  if (!out.startNow()) failed_ = true;
  const int fd = out.descriptor();
  const off_t position = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (position >= 0) {
    fd_ = fd;
    at_ = static_cast<std::uint64_t>(position) + out.pending() + offset;
    if (out.threaded()) {
      // The kernel's copy of this run goes beside the making of the model
      // (on a .ply at /r 24 it was a tenth of the writer's thread).
      writing_.resize(REGION_BUFFER_SIZE);
      try {
        thread_ = startWorker([this] { writeLater(); });
      } catch (const std::system_error&) {
        // No thread to be had: the region writes on the writer's thread.
      }
    }
    return;
  }
  spill_ = std::tmpfile();
  if (spill_ == nullptr) failed_ = true;
}

void LaterRegion::makeRoom(std::size_t n) {
  drain();
  // A part larger than the buffer would run past its end: the buffer
  // grows to hold it (no input found so far reaches the 1 MiB).
  if (buffer_.size() < n) buffer_.resize(n);
}

bool LaterRegion::writeAt(const char* bytes, std::size_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

void LaterRegion::drain() {
  const std::size_t count = used_;
  used_ = 0;
  if (failed_ || count == 0) return;
  if (fd_ < 0) {
    if (std::fwrite(buffer_.data(), 1, count, spill_) != count) failed_ = true;
    return;
  }
  if (!thread_.joinable()) {
    if (!writeAt(buffer_.data(), count, at_)) failed_ = true;
    at_ += count;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !holding_; });
  if (writeFailed_) {
    failed_ = true;
    return;
  }
  std::swap(buffer_, writing_);
  if (buffer_.size() < writing_.size()) buffer_.resize(writing_.size());
  writingCount_ = count;
  writingAt_ = at_;
  at_ += count;
  holding_ = true;
  changed_.notify_all();
}

void LaterRegion::writeLater() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return holding_ || stopping_; });
    if (!holding_) return;
    lock.unlock();
    const bool written = writeAt(writing_.data(), writingCount_, writingAt_);
    lock.lock();
    if (!written) writeFailed_ = true;
    holding_ = false;
    changed_.notify_all();
  }
}

void LaterRegion::waitWritten() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !holding_; });
  if (writeFailed_) failed_ = true;
}

void LaterRegion::stopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LaterRegion::finish() {
  drain();
  if (thread_.joinable()) {
    waitWritten();
    stopThread();
  }
  if (spill_ != nullptr && !failed_) {
    if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) failed_ = true;
    std::vector<char> chunk(REGION_BUFFER_SIZE);
    std::size_t n;
    while (!failed_ && (n = std::fread(chunk.data(), 1, chunk.size(), spill_)) > 0) {
      out_->write(std::string_view(chunk.data(), n));
    }
    if (std::ferror(spill_)) failed_ = true;
  }
  if (spill_ != nullptr) {
    std::fclose(spill_);
    spill_ = nullptr;
  }
  buffer_ = {};
  writing_ = {};
  if (failed_) throw FormRefusal{std::string(WRITE_ERROR_TEXT)};
}

MeshWriter::MeshWriter(const SceneSettings& settings, OutputStream& out, bool needsBoxes)
    : s_(settings),
      out_(out),
      needsBoxes_(needsBoxes),
      tessellator_(settings.fineness),
      skinned_(!settings.spheresOnly && !settings.connectorsOnly && !settings.cylindersOnly),
      skin_(tessellator_, *this) {}

void MeshWriter::beginPass(bool measuring) {
  measuring_ = measuring;
  // The measuring skin only counts (and bounds what a form lists boxes of).
  skin_.setMeasuring(measuring, needsBoxes_);
  recentDots_.clear();
  holding_ = openWaits_ = firstDotWaits_ = false;
  dotIndex_ = 0;
  if (measuring) {
    takeOvers_.clear();
    nextTakeOver_ = 0;
    siblingCuts_.clear();
    lones_.clear();
    nextLone_ = 0;
    loneCuts_.clear();
    boxesCut_ = false;
    unlistedBox_ = StoredBox{};
    return;
  }
  std::sort(loneCuts_.begin(), loneCuts_.end(),
            [](const LoneCut& a, const LoneCut& b) { return a.dotIndex < b.dotIndex; });
  nextCut_ = 0;
  std::sort(siblingCuts_.begin(), siblingCuts_.end(),
            [](const SiblingCut& a, const SiblingCut& b) { return a.dotIndex < b.dotIndex; });
  nextSibling_ = 0;
  if (boxesCut_) {
    modelStored_ = unlistedBox_;
    for (const StrandMesh& strand : strands_) modelStored_.take(strand.box);
  }
  if (tooLargeCoordinates_) throw FormRefusal{std::string(COORDINATE_LIMIT_TEXT)};
  checkLimits();
  nextListed_ = 0;
  writtenVertices_ = 0;
  startFile();
}

void MeshWriter::startStrand() {
  skin_.startStrand();
  strandTookOver_ = false;
  restBox_ = StoredBox{};
  firstIndexPending_ = true;
  strandStarted_ = false;
  current_ = StrandMesh{};
  current_.number = strandNumber_;
  currentListed_ =
      !measuring_ && nextListed_ < strands_.size() && strands_[nextListed_].number == strandNumber_;
  if (currentListed_) startStrandData(strands_[nextListed_]);
}

void MeshWriter::endStrand() {
  if (measuring_) {
    totalVertices_ += current_.vertices;
    totalTriangles_ += current_.triangles;
    modelStored_.take(current_.box);
    if (needsBoxes_ && current_.triangles > 0) {
      strands_.push_back(current_);
    } else {
      unlistedBox_.take(current_.box);
    }
    if (strandTookOver_) {
      TakeOverSeen seen;
      seen.takeOver = strandTakeOver_;
      seen.dotIndex = strandFirstIndex_;
      if (needsBoxes_ && current_.triangles > 0) seen.listed = strands_.size() - 1;
      seen.restBox = restBox_;
      if (takeOvers_.size() < TAKE_OVER_CAPACITY) {
        takeOvers_.push_back(std::move(seen));
      } else {
        takeOvers_[nextTakeOver_] = std::move(seen);
        nextTakeOver_ = (nextTakeOver_ + 1) % TAKE_OVER_CAPACITY;
      }
    }
    return;
  }
  if (currentListed_) endStrandData(strands_[nextListed_++]);
}

void MeshWriter::openModel(const ModelOutline& outline) {
  walkDots_ = 0;
  walkConnector_ = false;
  strandNumber_ = 1;
  startStrand();
  // A chain that /c closes within its only strand is one loop.
  if (skinned_ && s_.closeChain && outline.filledStrands == 1) skin_.startStrand(&outline.lastDot);
}

void MeshWriter::openStrand(bool /*separated*/) {
  walkDots_ = 0;
  walkConnector_ = false;
  if (holding_) {
    openWaits_ = true;
    strandStarted_ = false;
    return;
  }
  ++strandNumber_;
  startStrand();
}

void MeshWriter::closeStrand(const Extents& /*strandBox*/) {
  if (holding_) releaseHeld(nullptr, nullptr);
  if (skinned_) {
    // Apart strands (/m) may branch from this one's last dot.
    skin_.finishStrand(s_.multipleComposites);
    if (measuring_) noteTakeOver();
    if (skin_.holdsEnd()) {
      holding_ = true;
      return;
    }
  }
  endStrand();
  if (measuring_ && skinned_ && s_.multipleComposites && walkDots_ == 1 && !walkConnector_ &&
      walkDot_.radius > 0.0 && current_.triangles > 0) {
    rememberLone();
  }
}

void MeshWriter::rememberLone() {
  LoneSphere lone;
  lone.dot = walkDot_;
  lone.dotIndex = walkDotIndex_;
  if (needsBoxes_) lone.listed = strands_.size() - 1;
  lone.vertices = current_.vertices;
  lone.triangles = current_.triangles;
  if (lones_.size() < LONE_CAPACITY) {
    lones_.push_back(lone);
  } else {
    lones_[nextLone_] = lone;
    nextLone_ = (nextLone_ + 1) % LONE_CAPACITY;
  }
}

void MeshWriter::cutLoneSpheres(const DotPoint& first) {
  for (LoneSphere& lone : lones_) {
    double sine = 0.0;
    if (!skin_.loneCut(lone.dot, first, sine) || !(sine < lone.sine)) continue;
    if (lone.cut == SIZE_MAX) {
      if (loneCuts_.size() >= MAX_LONE_CUTS) continue;
      lone.cut = loneCuts_.size();
      loneCuts_.push_back({lone.dotIndex, first});
    } else {
      loneCuts_[lone.cut].by = first;
    }
    part_.clear();
    skin_.cutSphere(lone.dot, first, part_);
    const std::uint64_t vertices = part_.positions.size(), triangles = part_.ownTriangles.size();
    totalVertices_ = totalVertices_ - lone.vertices + vertices;
    totalTriangles_ = totalTriangles_ - lone.triangles + triangles;
    if (lone.listed != SIZE_MAX) {
      StrandMesh& strand = strands_[lone.listed];
      strand.vertices = vertices;
      strand.triangles = triangles;
      strand.box = StoredBox{};
      for (const Vec3& p : part_.positions) strand.box.take(p);
      boxesCut_ = true;
    }
    lone.vertices = vertices;
    lone.triangles = triangles;
    lone.sine = sine;
  }
  part_.clear();
}

void MeshWriter::closeModel(const Extents& /*modelBox*/) {
  if (holding_) releaseHeld(nullptr, nullptr);
  if (!measuring_) finishFile();
}

void MeshWriter::releaseHeld(const DotPoint* from, const DotPoint* to) {
  holding_ = false;
  skin_.releaseEnd(from, to);
  endStrand();
  if (!openWaits_) return;
  openWaits_ = false;
  ++strandNumber_;
  startStrand();
  if (!firstDotWaits_) return;
  firstDotWaits_ = false;
  strandStarted_ = true;
  if (waitingSibling_) skin_.setSibling(&waitingSiblingFrom_, &waitingSiblingTo_);
  giveDot(waitingDot_, waitingInside_ ? &waitingAround_ : nullptr,
          waitingCut_ ? &waitingCutBy_ : nullptr, waitingIndex_);
}

[[gnu::always_inline]] inline void MeshWriter::giveDot(const DotPoint& dot,
                                                       const DotPoint* around,
                                                       const DotPoint* cutBy,
                                                       std::uint64_t index) {
  if (firstIndexPending_) {
    strandFirstIndex_ = index;
    firstIndexPending_ = false;
  }
  skin_.dot(dot, around, cutBy);
  if (measuring_) noteTakeOver();
}

void MeshWriter::noteTakeOver() {
  if (const StrandSkin::TakeOver* made = skin_.takeOverMade()) {
    strandTookOver_ = true;
    strandTakeOver_ = *made;
  }
}

void MeshWriter::findSibling(const DotPoint& from, const DotPoint& to) {
  for (TakeOverSeen& seen : takeOvers_) {
    const DotPoint& at = seen.takeOver.cur;
    if (seen.siblingFound || at.x != from.x || at.y != from.y || at.z != from.z ||
        at.radius != from.radius) {
      continue;
    }
    seen.siblingFound = true;
    if (siblingCuts_.size() >= MAX_SIBLING_CUTS) return;
    skin_.takeOverPart(seen.takeOver, nullptr, nullptr, wholeZone_);
    skin_.takeOverPart(seen.takeOver, &from, &to, coveredZone_);
    if (coveredZone_.ownTriangles.size() >= wholeZone_.ownTriangles.size()) return;
    siblingCuts_.push_back({seen.dotIndex, from, to});
    const std::uint64_t lessVertices = wholeZone_.positions.size() - coveredZone_.positions.size();
    const std::uint64_t lessTriangles =
        wholeZone_.ownTriangles.size() - coveredZone_.ownTriangles.size();
    totalVertices_ -= lessVertices;
    totalTriangles_ -= lessTriangles;
    if (seen.listed != SIZE_MAX) {
      StrandMesh& strand = strands_[seen.listed];
      strand.vertices -= lessVertices;
      strand.triangles -= lessTriangles;
      strand.box = seen.restBox;
      for (const Vec3& p : coveredZone_.positions) strand.box.take(p);
      boxesCut_ = true;
    }
    return;
  }
}

void MeshWriter::addPart(bool sphere, const DotPoint& a, const DotPoint& b) {
  if (measuring_) {
    if (!fitsFloat(a) || !fitsFloat(b)) {
      tooLargeCoordinates_ = true;  // refused before the writing pass
      return;
    }
    if (!needsBoxes_) {
      const PartSize size = sphere ? tessellator_.sphereSize(a) : tessellator_.frustumSize(a, b);
      current_.vertices += size.vertices;
      current_.triangles += size.triangles;
      return;
    }
  }
  if (measuring_) {
    if (sphere) {
      framing_.takeInSphere(a);
    } else {
      const Vector3 axis{b.x - a.x, b.y - a.y, b.z - a.z};
      framing_.takeInCircle(a, axis);
      framing_.takeInCircle(b, axis);
    }
  }
  if (measuring_ && sphere) {
    // Its box from the two corners, which bound every vertex as stored.
    Vec3 low, high;
    if (!tessellator_.sphereCorners(a, low, high)) return;
    const PartSize size = tessellator_.sphereSize(a);
    current_.vertices += size.vertices;
    current_.triangles += size.triangles;
    current_.box.take(low);
    current_.box.take(high);
    return;
  }
  if (sphere) {
    tessellator_.sphere(a, part_);
  } else {
    tessellator_.frustum(a, b, part_);
  }
  if (part_.triangles.empty()) return;
  if (measuring_) {
    for (const Vec3& v : part_.positions) current_.box.take(v);
  } else {
    writePart(part_, current_.vertices, writtenVertices_);
    writtenVertices_ += part_.positions.size();
  }
  current_.vertices += part_.positions.size();
  current_.triangles += part_.triangles.size();
}

void MeshWriter::take(const MeshPart& part) {
  if (measuring_) {
    for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
      current_.box.take(part.positions[i]);
    }
    // A strand's parts after the zone it took over, its first part, which
    // noteTakeOver() notes once it is made.
    if (strandTookOver_) {
      for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
        restBox_.take(part.positions[i]);
      }
    }
  } else {
    writePart(part, current_.vertices, writtenVertices_);
    writtenVertices_ += part.newVertices();
  }
  current_.vertices += part.newVertices();
  current_.triangles += part.triangles.size();
}

void MeshWriter::count(const MeshPart& part, std::size_t triangles) {
  if (needsBoxes_) {
    for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
      current_.box.take(part.positions[i]);
    }
    if (strandTookOver_) {  // see take()
      for (std::size_t i = part.earlier.size(); i < part.positions.size(); ++i) {
        restBox_.take(part.positions[i]);
      }
    }
  }
  current_.vertices += part.newVertices();
  current_.triangles += triangles;
}

void MeshWriter::count(std::size_t vertices, std::size_t triangles) {
  current_.vertices += vertices;
  current_.triangles += triangles;
}

void MeshWriter::writeDot(const DotPoint& dot) {
  if (!skinned_) {
    addPart(true, dot, dot);
    return;
  }
  if (measuring_) {
    if (!fitsFloat(dot)) {
      tooLargeCoordinates_ = true;  // refused before the writing pass
      return;
    }
    if (needsBoxes_) framing_.takeInSphere(dot);
  }
  // Strands apart (/m) may branch from a dot of an earlier strand.
  const std::int64_t strand = strandNumber_ + (openWaits_ ? 1 : 0);
  DotPoint around;
  bool inside = false;
  const DotPoint* cutBy = nullptr;
  const SiblingCut* sibling = nullptr;
  if (s_.multipleComposites) {
    inside = !strandStarted_ && recentDots_.around(dot, strand, around);
    recentDots_.add(dot, strand);
    if (measuring_ && walkDots_ == 0) cutLoneSpheres(dot);
    if (!measuring_ && nextCut_ < loneCuts_.size() && loneCuts_[nextCut_].dotIndex == dotIndex_) {
      cutBy = &loneCuts_[nextCut_++].by;
    }
    if (!measuring_ && nextSibling_ < siblingCuts_.size() &&
        siblingCuts_[nextSibling_].dotIndex == dotIndex_) {
      sibling = &siblingCuts_[nextSibling_++];
    }
    // The walk's strand and dots, which only strands apart look back on.
    ++walkDots_;
    walkDot_ = dot;
    walkDotIndex_ = dotIndex_++;
  }
  const std::uint64_t index = walkDotIndex_;
  strandStarted_ = true;
  if (holding_) {
    if (openWaits_ && !firstDotWaits_) {
      // The first dot of the next strand: it waits for its connector.
      firstDotWaits_ = true;
      waitingDot_ = dot;
      waitingInside_ = inside;
      if (inside) waitingAround_ = around;
      waitingCut_ = cutBy != nullptr;
      if (cutBy) waitingCutBy_ = *cutBy;
      waitingSibling_ = sibling != nullptr;
      if (sibling) {
        waitingSiblingFrom_ = sibling->from;
        waitingSiblingTo_ = sibling->to;
      }
      waitingIndex_ = index;
      return;
    }
    releaseHeld(nullptr, nullptr);
  }
  if (sibling) skin_.setSibling(&sibling->from, &sibling->to);
  giveDot(dot, inside ? &around : nullptr, cutBy, index);
}

void MeshWriter::addConnector(const Segment& segment, const DotPoint& base,
                              const DotPoint& apex) {
  if (!skinned_) {
    addPart(false, base, apex);
    return;
  }
  if (measuring_) {
    if (!fitsFloat(base) || !fitsFloat(apex)) {
      tooLargeCoordinates_ = true;
      return;
    }
    if (needsBoxes_) {
      // The camera frames the solid, which the skin bounds.
      const Vector3 axis{apex.x - base.x, apex.y - base.y, apex.z - base.z};
      framing_.takeInCircle(base, axis);
      framing_.takeInCircle(apex, axis);
    }
  }
  const bool first = walkDots_ == 1 && !walkConnector_;
  walkConnector_ = true;
  if (holding_) releaseHeld(&segment.from, &segment.to);
  // The strand that took this dot over may be the one just released.
  if (measuring_ && s_.multipleComposites && first) findSibling(segment.from, segment.to);
  skin_.join(segment.from, segment.to, base, apex);
}

void MeshWriter::writeCylinder(const Segment& segment) {
  // As in the POV-Ray forms, the cylinder keeps the first dot's radius.
  ConeEnds ends = cylinderEnds(segment);
  ends.apex.radius = ends.base.radius;
  addConnector(segment, ends.base, ends.apex);
}

void MeshWriter::writeTaper(const Segment& segment, const Taper& taper) {
  if (skinned_ && !measuring_ && StrandSkin::hasCone(segment.from, segment.to)) {
    // The skin follows the tangent cone itself: the end circles, which
    // only the closed part and the measuring pass's checks use, are not
    // made (they were about a tenth of a .ply's writing at /r 6, perf).
    // It still goes through addConnector, which may release a held end.
    addConnector(segment, segment.from, segment.to);
    return;
  }
  const ConeEnds ends = taperEnds(taper, segment);
  addConnector(segment, ends.base, ends.apex);
}

}  // namespace huva
