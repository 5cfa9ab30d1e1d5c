#include "scene/chain_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "geometry/extents.h"
#include "geometry/segment.h"
#include "geometry/taper.h"
#include "input/dot_line.h"
#include "output/progress.h"
#include "scene/dot_read_ahead.h"

namespace huva {
namespace {

class ChainWalk {
 public:
  ChainWalk(LineSource& in, std::size_t lineSize, const SceneSettings& settings,
            SceneWriter& writer, OutputStream& console, int readAhead)
      : in_(in),
        lineSize_(lineSize),
        s_(settings),
        console_(console),
        writer_(writer),
        readAhead_(readAhead) {}

  ChainResult run(const DotFileFacts* facts);

 private:
  // Reads up to the next dot line; `blankSeen` tells whether a blank line
  // came before it. END when no dot is left.
  ReadStatus readDot(DotPoint& dot, bool& blankSeen);
  // Rewinds the input for a pass of the walk, whose lines are then read
  // ahead on a thread of their own when asked for; false if that fails.
  bool startPass();
  // Reads the rest of the file: whether any of its lines is blank, and how
  // many strands will hold an object.
  ReadStatus outlineModel(ModelOutline& outline);
  // The same from what the validation learned.
  ModelOutline outlineOf(const DotFileFacts& facts) const;
  bool strandHoldsObject(std::int64_t dots, bool firstStrand) const;

  // One pass over the model, from the first dot read into cur_ to the end;
  // `measuring` keeps it off the console.
  ReadStatus walkModel(const ModelOutline& outline, bool measuring);
  // The segment from cur_ to next_, the dot read last: the one read ahead
  // with it, or one made here. (A segment made afresh for each dot, its
  // 160 bytes zeroed first, cost a read-ahead walk a sixth of its time.)
  const Segment& segmentToNext() {
    if (ahead_) return ahead_->segmentToLast();
    made_ = prepareSegment(cur_, next_);
    return made_;
  }
  void startStrand();
  void continueStrand();
  void closeChain();
  // `justRead` when next_ is the dot read last, whose taper the read-ahead
  // made.
  void joinCurToNext(const Segment& segment, bool justRead);
  void showCount();
  void say(std::string_view text) {
    if (!s_.quiet && !measuring_) console_.write(text);
  }
  // With `thenBlank` the walk's blanking line after it, in the same write.
  void showProgress(bool thenBlank) {
    if (!measuring_) connecting_.show(console_, dotsConnected_, thenBlank && !s_.quiet);
    ++dotsConnected_;
  }

  LineSource& in_;
  std::size_t lineSize_;
  const SceneSettings& s_;
  OutputStream& console_;
  SceneWriter& writer_;
  const int readAhead_;  // the threads the reading runs ahead on, or none
  // The pass's reading, when it runs ahead of the walk.
  std::optional<DotReadAhead> ahead_;
  bool measuring_ = false;

  DotPoint cur_, next_, first_;
  Segment made_;  // segmentToNext's, when the walk reads itself
  // The strand's box, and the model's, which takes in each strand's when it ends.
  Extents strandBox_, modelBox_;
  std::int64_t dotsConnected_ = 1;
  ConnectingLines connecting_;
};

ReadStatus ChainWalk::readDot(DotPoint& dot, bool& blankSeen) {
  if (ahead_) return ahead_->next(dot, blankSeen);
  std::string_view text;
  ReadStatus status;
  while ((status = in_.readLine(lineSize_, text)) == ReadStatus::OK) {
    LineKind kind = parseDotLine(text, dot);
    if (kind == LineKind::DOT) {
      s_.sizes.apply(dot);
      return ReadStatus::OK;
    }
    if (kind == LineKind::BLANK) blankSeen = true;
  }
  return status;
}

bool ChainWalk::startPass() {
  ahead_.reset();
  if (!in_.rewind()) return false;
  if (readAhead_ > 0) {
    try {
      ahead_.emplace(in_, lineSize_, s_.sizes, readAhead_);
    } catch (const std::system_error&) {
      // No thread to be had: the walk reads the lines itself.
    }
  }
  return true;
}

ReadStatus ChainWalk::outlineModel(ModelOutline& outline) {
  std::string_view text;
  ReadStatus status;
  std::int64_t dotsInStrand = 1;  // the first dot is already read
  bool firstStrand = true;
  bool breakPending = false;
  outline.lastDot = cur_;
  std::string lastDotLine;
  while ((status = in_.readLine(lineSize_, text)) == ReadStatus::OK) {
    LineKind kind = classifyLine(text);
    if (kind == LineKind::DOT) lastDotLine.assign(text);
    if (kind == LineKind::BLANK) {
      outline.hasStrands = true;
      breakPending = true;
    } else if (kind == LineKind::DOT) {
      if (breakPending) {
        if (strandHoldsObject(dotsInStrand, firstStrand)) ++outline.filledStrands;
        dotsInStrand = 0;
        firstStrand = false;
        breakPending = false;
      }
      ++dotsInStrand;
    }
  }
  if (strandHoldsObject(dotsInStrand, firstStrand)) ++outline.filledStrands;
  if (!lastDotLine.empty()) {
    parseDotLine(lastDotLine, outline.lastDot);
    s_.sizes.apply(outline.lastDot);
  }
  return status;
}

ModelOutline ChainWalk::outlineOf(const DotFileFacts& facts) const {
  ModelOutline outline;
  outline.hasStrands = facts.blankAfterFirstDot;
  if (!s_.connectorsOnly) {
    outline.filledStrands = facts.strands;
  } else if (s_.multipleComposites) {
    outline.filledStrands = facts.strandsOfSeveral;
  } else {
    // Every strand after the first holds its bridge (strandHoldsObject).
    outline.filledStrands = facts.strands - 1 + (facts.firstStrandOfSeveral ? 1 : 0);
  }
  outline.lastDot = cur_;
  if (facts.dotLines > 1) {
    // Sized as the walk sizes every dot it reads (cur_ already is).
    parseDotLine(facts.lastDotLine, outline.lastDot);
    s_.sizes.apply(outline.lastDot);
  }
  return outline;
}

// Every strand holds its dots' spheres. Without them (/t) a strand holds a
// connector when it has a second dot or a bridge leads into it; the closing
// connection of /c only ever lands in a strand that already has one.
bool ChainWalk::strandHoldsObject(std::int64_t dots, bool firstStrand) const {
  if (!s_.connectorsOnly) return true;
  return dots > 1 || (!firstStrand && !s_.multipleComposites);
}

void ChainWalk::joinCurToNext(const Segment& segment, bool justRead) {
  if (s_.spheresOnly) return;
  if (cur_.radius != next_.radius && !s_.cylindersOnly) {
    std::optional<Taper> made;
    const std::optional<Taper>& taper =
        justRead && ahead_ ? ahead_->taperToLast()
                           : (made = computeTaper(cur_.radius, next_.radius, segment.length));
    // Degenerate radius pairs get no connector: nothing of it would show.
    if (taper) writer_.writeTaper(segment, *taper);
  } else {
    writer_.writeCylinder(segment);
  }
}

// The dot in next_ follows a blank line: it opens a new strand.
void ChainWalk::startStrand() {
  writer_.closeStrand(strandBox_);
  takeIn(modelBox_, strandBox_);
  // A later strand's box starts from the origin, not from its first dot.
  strandBox_ = Extents{};
  takeIn(strandBox_, next_);
  writer_.openStrand(s_.multipleComposites);
  if (s_.multipleComposites) {
    if (!s_.connectorsOnly) writer_.writeDot(next_);
    return;
  }
  // The bridge from the old strand's last dot: no progress line, no count.
  joinCurToNext(segmentToNext(), true);
  if (!s_.connectorsOnly) writer_.writeDot(next_);
  takeIn(strandBox_, cur_);
}

void ChainWalk::continueStrand() {
  const Segment& segment = segmentToNext();
  showProgress(true);
  joinCurToNext(segment, true);
  if (!s_.connectorsOnly) writer_.writeDot(next_);
  takeIn(strandBox_, next_);
}

void ChainWalk::closeChain() {
  if (cur_.x == first_.x && cur_.y == first_.y && cur_.z == first_.z) return;
  next_ = first_;
  Segment segment = prepareSegment(cur_, next_);
  showProgress(false);
  joinCurToNext(segment, false);
}

void ChainWalk::showCount() {
  if (s_.quiet || measuring_) return;
  showDotsConnected(console_, dotsConnected_);
}

ChainResult ChainWalk::run(const DotFileFacts* facts) {
  bool blankSeen = false;
  ReadStatus status = readDot(cur_, blankSeen);
  if (status == ReadStatus::ERROR) return ChainResult::READ_ERROR;
  if (status == ReadStatus::END) {
    say("\n     No data found!\n");
    writer_.writeEmptyModel();
    return ChainResult::DONE;
  }
  ModelOutline outline;
  if (facts != nullptr) {
    outline = outlineOf(*facts);
  } else if (outlineModel(outline) == ReadStatus::ERROR) {
    return ChainResult::READ_ERROR;
  }
  if (writer_.wantsMeasuringPass()) {
    if (!startPass() || readDot(cur_, blankSeen) != ReadStatus::OK) return ChainResult::READ_ERROR;
    writer_.beginPass(true);
    if (walkModel(outline, true) == ReadStatus::ERROR) return ChainResult::READ_ERROR;
    writer_.beginPass(false);
  }
  if (!startPass() || readDot(cur_, blankSeen) != ReadStatus::OK) return ChainResult::READ_ERROR;
  if (walkModel(outline, false) == ReadStatus::ERROR) return ChainResult::READ_ERROR;
  ahead_.reset();
  return ChainResult::DONE;
}

ReadStatus ChainWalk::walkModel(const ModelOutline& outline, bool measuring) {
  measuring_ = measuring;
  dotsConnected_ = 1;
  first_ = cur_;
  strandBox_ = modelBox_ = boxOf(cur_);
  writer_.writePreamble();
  writer_.openModel(outline);
  if (!s_.connectorsOnly) writer_.writeDot(cur_);
  say(BLANK_GENERATING_LINE);

  for (;;) {
    bool blankSeen = false;
    ReadStatus status = readDot(next_, blankSeen);
    if (status == ReadStatus::ERROR) return status;
    if (status == ReadStatus::END) break;
    if (blankSeen) {
      startStrand();
      say(BLANK_PROGRESS_LINE);
    } else {
      continueStrand();  // its progress line brings the blanking line
    }
    cur_ = next_;
  }

  if (s_.closeChain) closeChain();
  showCount();
  writer_.closeStrand(strandBox_);
  takeIn(modelBox_, strandBox_);
  writer_.closeModel(modelBox_);
  return ReadStatus::END;
}

}  // namespace

ChainResult writeChain(LineSource& in, std::size_t lineSize, const SceneSettings& settings,
                       SceneWriter& writer, OutputStream& console, int readAhead,
                       const DotFileFacts* facts) {
  return ChainWalk(in, lineSize, settings, writer, console, readAhead).run(facts);
}

}  // namespace huva
