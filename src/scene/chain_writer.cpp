#include "scene/chain_writer.h"

#include <cstdint>
#include <memory>

#include "connectors/extents.h"
#include "connectors/taper.h"
#include "input/dot_line.h"
#include "numeric/number_writers.h"
#include "numeric/segment.h"
#include "scene/scene_writer.h"

namespace huva {
namespace {

// Console lines that blank the row: after "Generating output file", after
// each dot, and before the final count.
constexpr std::string_view BLANK_GENERATING_LINE =
    "\r                                                                               ";
constexpr std::string_view BLANK_PROGRESS_LINE = "\r                                    ";
constexpr std::string_view BLANK_BEFORE_COUNT =
    "\r                                                                        ";

class ChainWalk {
 public:
  ChainWalk(LineSource& in, std::size_t lineSize, const SceneSettings& settings, OutputStream& out,
            OutputStream& console)
      : in_(in),
        lineSize_(lineSize),
        s_(settings),
        console_(console),
        writer_(makeSceneWriter(settings, out)) {}

  ChainResult run();

 private:
  ChainResult walkModel(const ModelOutline& outline);
  // Reads up to the next dot line; `blankSeen` tells whether a blank line
  // came before it. END when no dot is left.
  ReadStatus readDot(DotPoint& dot, bool& blankSeen);
  // Reads the rest of the file: whether any of its lines is blank, and how
  // many strands will hold an object.
  ReadStatus outlineModel(ModelOutline& outline);
  bool strandHoldsObject(std::int64_t dots, bool firstStrand) const;

  void startStrand();
  void continueStrand();
  void closeChain();
  void joinCurToNext(const Segment& segment);
  void showCount();
  void say(std::string_view text) {
    if (talk_ && !s_.quiet) console_.write(text);
  }

  LineSource& in_;
  std::size_t lineSize_;
  const SceneSettings& s_;
  OutputStream& console_;
  std::unique_ptr<SceneWriter> writer_;

  DotPoint cur_, next_, first_;
  Extents strandBox_, modelBox_;
  std::int64_t dotsConnected_ = 1;
  bool talk_ = true;  // console lines: not in a measuring pass
};

ReadStatus ChainWalk::readDot(DotPoint& dot, bool& blankSeen) {
  std::string_view text;
  ReadStatus status;
  while ((status = in_.readLine(lineSize_, text)) == ReadStatus::OK) {
    LineKind kind = parseDotLine(text, dot);
    if (kind == LineKind::DOT) return ReadStatus::OK;
    if (kind == LineKind::BLANK) blankSeen = true;
  }
  return status;
}

ReadStatus ChainWalk::outlineModel(ModelOutline& outline) {
  std::string_view text;
  ReadStatus status;
  std::int64_t dotsInStrand = 1;  // the first dot is already read
  bool firstStrand = true;
  bool breakPending = false;
  while ((status = in_.readLine(lineSize_, text)) == ReadStatus::OK) {
    LineKind kind = classifyLine(text);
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
  return status;
}

// Every strand holds its dots' spheres. Without them (/t) a strand holds a
// connector when it has a second dot or a bridge leads into it; the closing
// connection of /c only ever lands in a strand that already has one.
bool ChainWalk::strandHoldsObject(std::int64_t dots, bool firstStrand) const {
  if (!s_.connectorsOnly) return true;
  return dots > 1 || (!firstStrand && !s_.multipleComposites);
}

void ChainWalk::joinCurToNext(const Segment& segment) {
  if (s_.spheresOnly) return;
  if (cur_.radius != next_.radius && !s_.cylindersOnly) {
    // Degenerate radius pairs get no connector: nothing of it would show.
    if (std::optional<Taper> taper = computeTaper(cur_.radius, next_.radius, segment.length)) {
      writer_->writeTaper(segment, *taper);
    }
  } else {
    writer_->writeCylinder(segment);
  }
}

// The dot in next_ follows a blank line: it opens a new strand.
void ChainWalk::startStrand() {
  writer_->closeStrand(strandBox_);
  // A later strand's box starts from the origin, not from its first dot.
  strandBox_ = Extents{};
  takeIn(strandBox_, next_);
  takeIn(modelBox_, strandBox_);
  writer_->openStrand(s_.multipleComposites);
  if (s_.multipleComposites) {
    if (!s_.connectorsOnly) writer_->writeDot(next_);
    return;
  }
  // The bridge from the old strand's last dot: no progress line, no count.
  joinCurToNext(prepareSegment(cur_, next_));
  if (!s_.connectorsOnly) writer_->writeDot(next_);
  takeIn(strandBox_, cur_);
  takeIn(modelBox_, strandBox_);
}

void ChainWalk::continueStrand() {
  Segment segment = prepareSegment(cur_, next_);
  if (talk_) showConnecting(console_, dotsConnected_);
  ++dotsConnected_;
  joinCurToNext(segment);
  if (!s_.connectorsOnly) writer_->writeDot(next_);
  takeIn(strandBox_, next_);
  takeIn(modelBox_, strandBox_);
}

void ChainWalk::closeChain() {
  if (cur_.x == first_.x && cur_.y == first_.y && cur_.z == first_.z) return;
  next_ = first_;
  Segment segment = prepareSegment(cur_, next_);
  if (talk_) showConnecting(console_, dotsConnected_);
  ++dotsConnected_;
  joinCurToNext(segment);
}

void ChainWalk::showCount() {
  if (!talk_ || s_.quiet) return;
  console_.write(BLANK_BEFORE_COUNT);
  console_.write("\r     ");
  writeInteger(console_, dotsConnected_);
  console_.write(" dots connected.\n");
}

ChainResult ChainWalk::run() {
  bool blankSeen = false;
  ReadStatus status = readDot(cur_, blankSeen);
  if (status == ReadStatus::ERROR) return ChainResult::READ_ERROR;
  if (status == ReadStatus::END) {
    say("\n     No data found!\n");
    writer_->writeEmptyModel();
    return ChainResult::DONE;
  }
  ModelOutline outline;
  if (outlineModel(outline) == ReadStatus::ERROR || !in_.rewind() ||
      readDot(cur_, blankSeen) != ReadStatus::OK) {
    return ChainResult::READ_ERROR;
  }
  if (writer_->wantsMeasuringPass()) {
    // The same calls once without a word on the console, for the writer's counts.
    talk_ = false;
    writer_->beginPass(true);
    if (walkModel(outline) == ChainResult::READ_ERROR || !in_.rewind() ||
        readDot(cur_, blankSeen) != ReadStatus::OK) {
      return ChainResult::READ_ERROR;
    }
    talk_ = true;
    writer_->beginPass(false);
  }
  return walkModel(outline);
}

// One pass over the model from the first dot, already in cur_.
ChainResult ChainWalk::walkModel(const ModelOutline& outline) {
  dotsConnected_ = 1;
  first_ = cur_;
  strandBox_ = modelBox_ = boxOf(cur_);
  writer_->writePreamble();
  writer_->openModel(outline);
  if (!s_.connectorsOnly) writer_->writeDot(cur_);
  say(BLANK_GENERATING_LINE);

  for (;;) {
    bool blankSeen = false;
    ReadStatus status = readDot(next_, blankSeen);
    if (status == ReadStatus::ERROR) return ChainResult::READ_ERROR;
    if (status == ReadStatus::END) break;
    if (blankSeen) {
      startStrand();
    } else {
      continueStrand();
    }
    say(BLANK_PROGRESS_LINE);
    cur_ = next_;
  }

  if (s_.closeChain) closeChain();
  showCount();
  writer_->closeStrand(strandBox_);
  writer_->closeModel(modelBox_);
  return ChainResult::DONE;
}

}  // namespace

ChainResult writeChain(LineSource& in, std::size_t lineSize, const SceneSettings& settings,
                       OutputStream& out, OutputStream& console) {
  return ChainWalk(in, lineSize, settings, out, console).run();
}

}  // namespace huva
