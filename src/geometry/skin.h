#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/tessellation.h"
#include "numeric/dot_point.h"

namespace huva {

// Receives the parts of a skin in the order they are made.
class PartSink {
 public:
  virtual void take(const MeshPart& part) = 0;
  // A part of a measuring skin: only its new vertices' positions (where
  // bounds are asked for) and `triangles`, the number it would have.
  virtual void count(const MeshPart& part, std::size_t triangles) = 0;
  // A zone of a measuring skin without bounds: only how many vertices it
  // adds and how many triangles it has.
  virtual void count(std::size_t vertices, std::size_t triangles) = 0;

 protected:
  ~PartSink() = default;
};

// The skin of a strand: the boundary of the union of its dot spheres and the
// cones that touch consecutive spheres, as one closed surface instead of a
// closed part per sphere and per connector.
//
// A run of dots joined by tangent cones becomes one shell: a band of two
// rings for every cone, between its touching circles; around every dot the
// zone of its sphere between the circles of its two cones, rings laid out
// by turning the first circle onto the second; a cap beyond the last
// circle at each end of the run. Where the two cones of a dot cross on the
// inside of a bend, both are cut along the plane in which they meet (two
// cones that touch one sphere meet in two plane curves) and share the
// vertices there. A run that starts or ends at a dot of another strand (a
// bridge, the closing connector of /c) ends in a flat disc inside that dot,
// and so does a run whose first dot lies within a dot of an earlier strand.
//
// Ring vertex i of every circle follows one frame carried along the run by
// the least rotation from each cone's axis to the next, so rings line up
// without twist. Each part after a run's first reuses the last ring of the
// part before it (MeshPart::earlier): the skin streams with one dot of
// look-ahead and holds only a few rings.
//
// A dot whose radius is not positive, or a pair of dots without a proper
// tangent cone (the walk gives no connector, or one of radius 0), ends the
// run: such pieces are the tessellator's closed parts, and a lone dot is
// the tessellator's sphere.
class StrandSkin {
 public:
  StrandSkin(const Tessellator& tessellator, PartSink& sink);

  // A new strand: the vertex numbers start again from 0. `closesFrom`: the
  // strand is the model's only one and /c closes it from this last dot
  // back to its first.
  void startStrand(const DotPoint* closesFrom = nullptr);
  // The sphere of `dot`, the walk's next dot of the strand.
  // `around`: a dot of an earlier strand whose sphere holds this dot's
  // centre or reaches into its sphere (a branch growing from it, a neurite
  // starting on its soma). A run starting here whose cap lies within that
  // sphere starts with a flat disc instead; one whose cap that sphere cuts
  // (the circle where the two spheres meet lies within the cap) starts
  // with the cap's part outside it, closed by the flat disc on that circle,
  // which lies inside both spheres.
  // `cutBy`: the first dot of a later strand whose sphere cuts this one's
  // (loneCut): where this dot stays alone, its sphere is made by
  // cutSphere() instead of the tessellator.
  void dot(const DotPoint& dot, const DotPoint* around = nullptr,
           const DotPoint* cutBy = nullptr);
  // The connector from `from` to `to`. `base` and `apex` are its end circles
  // as the closed part would have them, used when the pair has no proper
  // tangent cone.
  void join(const DotPoint& from, const DotPoint& to, const DotPoint& base, const DotPoint& apex);
  // The strand ends: the open run gets its end. `hold`: a run that ends
  // with a cap keeps it back for releaseEnd(), so that a strand which
  // starts from its last dot can take the sphere over (see releaseEnd).
  void finishStrand(bool hold = false);
  // Whether a run's end is held back.
  bool holdsEnd() const { return held_; }
  // Makes the held end. `from`, `to`: the first connector of the strand
  // that follows, or null. Where it leaves from the held run's last dot,
  // with a tangent cone, the held run ends in a flat disc inside that dot
  // and the next strand (startStrand, then dot(from)) starts with the zone
  // of the dot's sphere between the held run's last cone and its own
  // first, closed by a fan across the held cone's solid; else the held run
  // gets its cap.
  void releaseEnd(const DotPoint* from = nullptr, const DotPoint* to = nullptr);

  // The first zone a strand takes over from the strand before (see
  // releaseEnd), as planned: what is needed to make it again.
  struct TakeOver {
    DotPoint prev, cur, next;
    Vec3 inAxis, outAxis, u, v;
    double inSine = 0, inCosine = 1, inPolar = 0;
    double outSine = 0, outCosine = 1, outPolar = 0;
    std::vector<double> cut;
  };
  // The strand's next run, if it starts with a zone taken over at the dot
  // `from`, leaves out of it the columns that lie within the first cone,
  // from `from` to `to`, of a later strand (a sibling branch): a column
  // whose every level lies inside that cone's touching cap on the sphere
  // keeps only its two ends, and the zone spans it by a band straight
  // across, inside the sphere. Null: none. Holds until that run starts.
  void setSibling(const DotPoint* from, const DotPoint* to);
  // The take-over the skin made last, once (null if none since asked).
  const TakeOver* takeOverMade() {
    if (!tookOver_) return nullptr;
    tookOver_ = false;
    return &takeOver_;
  }
  // The part `takeOver` makes (positions, normals and triangles, all new),
  // with the sibling cone `from`, `to` left out (see setSibling) or, with
  // null, whole. The skin's state between walk calls is kept.
  void takeOverPart(const TakeOver& takeOver, const DotPoint* from, const DotPoint* to,
                    MeshPart& part);

  // In a measuring pass the skin gives its parts' counts through
  // PartSink::count (the same counts as the parts it makes otherwise) and
  // makes neither normals nor triangle lists; with `bounds` the positions
  // of the new vertices are exactly those it writes, else they are not made.
  void setMeasuring(bool measuring, bool bounds);

  // Whether `from` and `to` have a tangent cone the skin follows.
  static bool hasCone(const DotPoint& from, const DotPoint& to);

  // Receives the planned zones of a writing skin that hands them on.
  class PlanSink {
   public:
    // `planner` holds the zone's plan (copyPlan writes it); the part it
    // makes adds `vertices` to the strand and has `triangles`.
    virtual void planned(const StrandSkin& planner, std::size_t vertices,
                         std::size_t triangles) = 0;

   protected:
    ~PlanSink() = default;
  };
  // A writing skin hands each zone between two cones to `sink` (or, null,
  // makes it itself): it plans the zone, numbers its vertices and keeps its
  // last ring, all that the next part needs, and leaves the making of the
  // zone's part to makePlanned() on another skin, which may run elsewhere.
  // Every other part is made and given to the PartSink as before.
  void handPlansTo(PlanSink* sink) { planSink_ = sink; }
  // The bytes of the zone's plan, and their writing.
  std::size_t planBytes() const;
  void copyPlan(char* at) const;
  // Makes the planned zone's part from the bytes copyPlan wrote (on a skin
  // of the same fineness) and gives it to this skin's PartSink, exactly as
  // the skin that planned it would have made it.
  void makePlanned(const char* plan);

  // Whether the sphere of `by` (the first dot of a later strand) cuts the
  // sphere of the lone dot `dot` in a circle at least a band of the sphere's
  // grid from either pole about the line of their centres, so that leaving
  // the part inside `by` out saves more than its closing disc costs.
  // `sine`: the circle's place, n.e = sine for the unit vectors n from
  // dot's centre and e towards by's; the smaller, the larger the part cut.
  bool loneCut(const DotPoint& dot, const DotPoint& by, double& sine) const;
  // The sphere of `dot` without its part inside the sphere of `by` (where
  // loneCut holds): the cap from the pole facing away from `by` to the
  // circle where the spheres meet, closed by the flat disc on that circle,
  // which lies inside both spheres. Positions, normals and triangles in
  // `part`'s own lists, all its vertices new.
  void cutSphere(const DotPoint& dot, const DotPoint& by, MeshPart& part) const;

 private:
  struct Cone {
    Vec3 axis;         // unit, from the first dot to the second
    double sine = 0;   // (r1 - r2) / distance: the touching circles' offset
    double cosine = 1;  // sqrt(1 - sine^2)
    double polar = 0;   // atan2(sine, cosine): the touching circles' polar angle
  };
  static Cone coneOf(const DotPoint& from, const DotPoint& to);
  // Whether the cap of `dot` behind the touching circle of `out` lies
  // within the sphere of `around`.
  static bool capWithin(const DotPoint& dot, const Cone& out, const DotPoint& around);

  struct Turn {  // the rotation by an angle about the unit `axis`
    Vec3 axis{0, 0, 1};
    double cosine = 1, sine = 0;
    Vec3 operator()(Vec3 v) const;
  };
  // A dot's zone as planZone() lays it out.
  struct Zone {
    Vec3 u, v, u2, v2;  // the incoming rings' frame, and the outgoing's
    Cone in, out;
    Vec3 centre;
    double radius = 0;
    Turn turn;
    double angle = 0;
    double polarIn = 0, polarOut = 0;
    int levels = 0;
    double tolerance = 0;
  };

  bool planZone(const DotPoint& prev, const DotPoint& cur, const Cone& in, const Cone& out,
                const DotPoint& next, const Vec3& u, const Vec3& v,
                const std::vector<double>* prevCut);
  void zoneEnd(int i, Vec3& position, Vec3& normal) const;
  void zoneGrid(const std::uint32_t* given);
  void fillColumns();
  // The planned zone goes to planSink_ instead of being made.
  void handPlan();
  // covered_: the columns zoneGrid() made (with normals) inside the
  // sibling cone cover_ at every level.
  void coverColumns();
  // After zoneGrid() of a run's first zone (no earlier vertices), with
  // positions: leaves the covered columns' middle levels out of part_ and
  // grid_ (see setSibling).
  void contractCovered();
  // The planned zone's counts, as zoneGrid() and its bands would make them.
  void countZone();
  static void frameAcross(const Vec3& axis, Vec3& u, Vec3& v);
  bool startLoop(const Cone& out, const DotPoint& next);
  void capLoopStart();
  void closeLoop();
  void endRun();
  void append(const DotPoint& next);
  void startRun(const Cone& out, const DotPoint& next);
  // Plans the zone of a run's first dot behind its first cone `out` and
  // outside the sphere of around_, where that sphere cuts the cap cleanly.
  bool planCutStart(const Cone& out, const DotPoint& next);
  // The planned zone as a run's first part: a fan across its first ring,
  // its levels, and its last ring kept for the first band.
  void startWithZone();
  // After planZone: whether every point where the planned zone's cones
  // cross lies on both cone pieces, between their touching circles (so that
  // a strand starting with the zone has its vertices on its own surface,
  // and the fan across its first ring lies within the cone it comes from).
  bool pinchesOnBothCones(const DotPoint& prev, const DotPoint& cur, const Cone& in,
                          const Cone& out, const DotPoint& next) const;
  // Where each side line of a run's first cone `out` leaves the sphere of
  // around_ (cut_, as a share of the side line); false where one does not
  // leave it before the next dot's circle.
  bool leavingCuts(const Cone& out, const DotPoint& next);
  // False, making nothing, where the strand folds back at cur_.
  bool dotZone(const Cone& out, const DotPoint& next);
  void endAt(bool foreign);

  void beginPart();
  std::uint32_t addVertex(const Vec3& position, const Vec3& normal);
  void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // The band between two rings of local indices, `from` behind `to`.
  void band(const std::uint32_t* from, const std::uint32_t* to);
  void emitPart();
  void emitTessellated();
  // Keeps the ring of local indices `ring` as the start of the next part.
  void keepRing(const std::uint32_t* ring);
  // The kept ring as the local indices of a part begun by beginPart.
  const std::uint32_t* earlierRing() const { return ringLocal_.data(); }
  Vec3 ringDirection(const Vec3& u, const Vec3& v, int i) const;

  const Tessellator& tessellator_;
  PartSink& sink_;
  int n_;
  double step_;  // the polar angle of a band of the sphere's grid

  std::uint32_t strandVertices_ = 0;
  int runDots_ = 0;  // dots of the open run
  bool foreignStart_ = false;
  bool startsInside_ = false;  // the run's first dot is inside around_, or cut by it
  DotPoint around_;
  // The sibling cone of setSibling, and while a zone is made with it, its
  // axis and touching circle.
  bool sibling_ = false;
  DotPoint siblingFrom_, siblingTo_;
  bool covering_ = false;
  Cone cover_;
  std::vector<char> covered_;   // scratch: the zone's columns it holds
  std::vector<Vec3> coverLevels_;
  bool tookOver_ = false;
  TakeOver takeOver_;
  // Whether the sibling cone from `from` to `to` may leave columns out of
  // the zone planned at `cur` (cover_ set if so).
  bool coverFrom(const DotPoint& cur, const DotPoint& from, const DotPoint& to);
  bool cutLone_ = false;  // the open run's first dot, alone, is cut by cutBy_
  DotPoint cutBy_;
  // A held run's end (finishStrand(true)) and, once released towards a
  // strand that starts from its last dot, what that strand's first zone
  // needs of it: its last two dots, last cone, ring frame and cuts.
  bool held_ = false;
  bool branchArmed_ = false;  // the next strand may start from heldCur_
  bool branchStart_ = false;  // the open run starts from heldCur_
  DotPoint heldPrev_, heldCur_;
  Cone heldIn_;
  Vec3 heldU_, heldV_;
  std::vector<double> heldCut_;
  bool pending_ = false;  // a connector from cur_ waits for its dot
  DotPoint pendingTo_;
  DotPoint prev_, cur_;
  Cone in_;        // prev_ -> cur_, when runDots_ >= 2
  Vec3 u_, v_;     // the frame of in_'s rings
  // The ring that starts in_ on prev_'s sphere: strand vertex numbers,
  // positions, normals, and how far along each side line it was cut.
  std::vector<std::uint32_t> ringIds_;
  std::vector<Vec3> ringPositions_, ringNormals_;
  std::vector<double> ringCut_;

  // A closed chain: the dot it closes from, and what its start left open.
  bool loopPossible_ = false;
  bool looping_ = false;
  DotPoint loopLast_, loopFirst_, loopSecond_;
  Cone loopOut_;
  Vec3 loopU_, loopV_;
  std::vector<std::uint32_t> loopIds_;
  std::vector<Vec3> loopPositions_, loopNormals_;
  Zone zone_;

  MeshPart part_;
  std::vector<std::uint32_t> ringLocal_;  // 0, 1, ... n - 1
  std::vector<double> ringCos_, ringSin_;  // around the circle, one per segment
  std::vector<Turn> levelTurns_;           // scratch: a zone's levels
  std::vector<Vec3> levelPolar_;           // their polar angles' cosine and sine
  std::vector<std::uint32_t> grid_;  // scratch: a dot's zone, level by level
  std::vector<double> cut_;
  std::vector<char> pinched_;
  // The planned zone's columns: the ring direction, the two circles'
  // normals and their points, as planZone() finds them for zoneGrid().
  std::vector<Vec3> columnDirection_, columnIn_, columnOut_, columnInPoint_, columnOutPoint_;
  bool measuring_ = false;
  bool bounds_ = true;
  PlanSink* planSink_ = nullptr;
  // Scratch: the last ring of a zone handed on, kept once the plan is.
  std::vector<std::uint32_t> nextIds_;
  std::vector<Vec3> nextPositions_, nextNormals_;
  std::size_t pinchedCount_ = 0;          // of the zone handed on
  std::size_t countedTriangles_ = 0;  // of the part being made, when measuring
  std::vector<Vec3> pinchPositions_, pinchNormals_;
};


}  // namespace huva
