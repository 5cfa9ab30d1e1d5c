/*
 * Checks each block of a dot file on its own and then joins the results in file order. scanBlock()
 * cuts a block into lines for a BlockScanner, which records faults and the runs of dot lines
 * between blank lines. FindingsMerger carries the last coordinates and the open run from block to
 * block to judge what crosses a cut, and writes each dot line's label after any fault message. Its
 * take() needs the blocks in order, its finish() comes after the last.
 */
#include "input/scan_block.h"

#include <algorithm>
#include <cstring>

#include "input/dot_line.h"

namespace huva {

void BlockFindings::clear() {
  std::vector<LineFault> kept = std::move(faults);
  kept.clear();
  *this = BlockFindings{};
  faults = std::move(kept);  // its room is kept for the next block
}

BlockScanner::BlockScanner(const ValidationChoices& choices, BlockFindings& findings)
    : choices_(choices), f_(findings) {
  f_.clear();
}

void BlockScanner::takeLine(std::string_view text) {
  f_.lines.take(text);
  switch (classifyLine(text)) {
    case LineKind::BLANK:
      if (f_.dots == 0) f_.blankBeforeFirstDot = true;
      blankSinceDot_ = true;
      return;
    case LineKind::COMMENT:
      return;
    case LineKind::DOT:
      takeDotLine(text);
      return;
  }
}

void BlockScanner::takeDotLine(std::string_view text) {
  const bool afterBlank = blankSinceDot_;
  if (f_.dots > 0 && afterBlank) {
    // A run of dot lines ends: the first, or one of those in between.
    if (closedRuns_ == 0) {
      // Kept apart from the middle runs, because it may continue a strand left open by an earlier
      // block.
      f_.firstRun = run_;
    } else if (run_ > 1) {
      ++f_.middleRunsOfSeveral;
    }
    ++closedRuns_;
    run_ = 0;
  }
  blankSinceDot_ = false;
  ++run_;
  const std::int64_t dot = f_.dots++;
  f_.lastDotLine = text;

  const DotLineParts parts = takeApartDotLine(text);
  // A line faulty at this stage leaves lastCoordinates alone, so the next line is compared with
  // the last one that got past it.
  std::string_view message = faultBeforeComparing(parts);
  if (message.empty()) {
    const std::string_view after = faultAfterComparing(parts, choices_.sizes);
    if (!f_.compared) {
      // Only the merge knows the line it is compared with.
      f_.compared = true;
      f_.firstComparedFault = f_.faults.size();
      f_.firstComparedHasDotBefore = dot > 0;
      f_.firstComparedAfterBlank = afterBlank;
      for (int i = 0; i < 3; ++i) f_.firstCoordinates[i] = parts.fields[i].text;
      message = after;
      // Entered even with an empty message: take() may have to put the same-coordinates text here,
      // and finds the entry by firstComparedFault.
      f_.faults.push_back({dot, message});
    } else {
      // With multiple composites a blank line parts the two lines, and equal coordinates across it
      // are no fault.
      const bool same = !(choices_.multipleComposites && afterBlank) &&
                        sameCoordinates(parts.fields, f_.lastCoordinates);
      message = same ? SAME_COORDINATES_TEXT : after;
      if (!message.empty()) f_.faults.push_back({dot, message});
    }
    for (int i = 0; i < 3; ++i) f_.lastCoordinates[i] = parts.fields[i].text;
    return;
  }
  f_.faults.push_back({dot, message});
}

void BlockScanner::finish() {
  if (f_.dots == 0) return;
  if (closedRuns_ == 0) f_.firstRun = run_;
  f_.lastRun = run_;
  f_.runs = closedRuns_ + 1;
  f_.blankAfterLastDot = blankSinceDot_;
}

void scanBlock(std::string_view bytes, const ValidationChoices& choices, BlockFindings& findings) {
  BlockScanner scanner(choices, findings);
  const char* at = bytes.data();
  const char* stop = at + bytes.size();
  // A NUL byte is rare: one search of the block finds whether the lines can
  // be taken whole.
  if (const void* nul = std::memchr(at, '\0', bytes.size())) {
    const char* nulAt = static_cast<const char*>(nul);
    // Checking ends after the last line feed before the NUL, so the line that holds it is left out
    // whole: of "ab\ncd\0" the first 3 bytes are checked, and without a line feed none.
    const void* feed = ::memrchr(at, '\n', static_cast<std::size_t>(nulAt - at));
    stop = feed != nullptr ? static_cast<const char*>(feed) + 1 : at;
    findings.stoppedAtNul = true;
  }
  std::size_t longest = 0;
  while (at != stop) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(stop - at));
    const char* end = feed != nullptr ? static_cast<const char*>(feed) + 1 : stop;
    const std::size_t size = static_cast<std::size_t>(end - at);
    longest = std::max(longest, size - (feed != nullptr));
    scanner.takeLine(std::string_view(at, size));
    at = end;
  }
  scanner.finish();
  findings.longestLine = longest;
  findings.checkedBytes = static_cast<std::size_t>(stop - bytes.data());
}

namespace {

constexpr std::string_view LABEL_START = "\r   * Line ";
constexpr std::size_t DIGITS_AT = LABEL_START.size();

}  // namespace

FindingsMerger::FindingsMerger(const ValidationChoices& choices, OutputStream& console)
    : choices_(choices), console_(console) {
  std::memcpy(label_, LABEL_START.data(), DIGITS_AT);
  // Starts at 0 because writeLabel() counts up before it writes, which makes the first label 1.
  std::memcpy(label_ + DIGITS_AT, "0: ", 3);
}

// The label of the next dot line: its number, counted up in place.
void FindingsMerger::writeLabel() {
  // Trailing nines turn to zeros and the digit before them goes up: 199 becomes 200.
  std::size_t at = DIGITS_AT + labelDigits_;
  while (at > DIGITS_AT && label_[at - 1] == '9') label_[--at] = '0';
  if (at == DIGITS_AT) {
    // 9...9 becomes 10...0: one digit more.
    label_[DIGITS_AT] = '1';
    ++labelDigits_;
    // The loop has already zeroed the old digits, so only the new last place and the ": " behind
    // it are missing: 99 goes through 00 and 10 to 100.
    label_[DIGITS_AT + labelDigits_ - 1] = '0';
    std::memcpy(label_ + DIGITS_AT + labelDigits_, ": ", 2);
  } else {
    ++label_[at - 1];
  }
  console_.write(std::string_view(label_, DIGITS_AT + labelDigits_ + 2));
}

void FindingsMerger::closeRun(std::int64_t length) {
  if (strands_ == 0) firstStrandOfSeveral_ = length > 1;
  ++strands_;
  if (length > 1) ++strandsOfSeveral_;
}

void FindingsMerger::take(BlockFindings& f) {
  // The block's first compared line, against the last one before the block.
  if (f.compared) {
    // If a dot line comes earlier in the block, the scanner saw what lies between. Otherwise the
    // blank line may end an earlier block or start this one.
    const bool afterBlank = f.firstComparedHasDotBefore ? f.firstComparedAfterBlank
                                                        : blankSinceDot_ || f.blankBeforeFirstDot;
    const std::string_view previous[3] = {previous_[0], previous_[1], previous_[2]};
    if (!(choices_.multipleComposites && afterBlank) && remembered_ &&
        previous[0] == f.firstCoordinates[0] && previous[1] == f.firstCoordinates[1] &&
        previous[2] == f.firstCoordinates[2]) {
      // Replaces whatever the scanner put there, since the same-coordinates message takes
      // precedence, as in takeDotLine().
      f.faults[f.firstComparedFault].message = SAME_COORDINATES_TEXT;
    }
    // Copied, because the views end with the block's bytes.
    for (int i = 0; i < 3; ++i) previous_[i].assign(f.lastCoordinates[i]);
    remembered_ = true;
  }

  std::size_t next = 0;
  for (std::int64_t dot = 0; dot < f.dots; ++dot) {
    for (; next < f.faults.size() && f.faults[next].dot == dot; ++next) {
      // The first compared line turned out to have no fault.
      if (f.faults[next].message.empty()) continue;
      console_.write(f.faults[next].message);
      errors_ = true;
    }
    writeLabel();
  }

  // The strands: a run that starts the block continues the open one unless
  // a blank line lies between them.
  if (f.dots > 0) {
    const bool blankBefore = blankSinceDot_ || f.blankBeforeFirstDot;
    if (dots_ > 0 && blankBefore) {
      hasStrands_ = true;
      closeRun(openRun_);
      openRun_ = 0;
    }
    // Example: with 2 dots open and runs of 3, 1 and 4 in a block that no blank line precedes, a
    // strand of 5 closes, the run of 1 is added as a strand of its own, and 4 stay open.
    openRun_ += f.firstRun;
    if (f.runs > 1) {
      hasStrands_ = true;
      closeRun(openRun_);
      strands_ += f.runs - 2;
      strandsOfSeveral_ += f.middleRunsOfSeveral;
      openRun_ = f.lastRun;
    }
    blankSinceDot_ = f.blankAfterLastDot;
    if (blankSinceDot_) hasStrands_ = true;
    dots_ += f.dots;
    lastDotLine_.assign(f.lastDotLine);
  } else if (f.blankBeforeFirstDot) {
    // Remembered for the next block with dot lines, which then starts a new strand.
    blankSinceDot_ = true;
    if (dots_ > 0) hasStrands_ = true;
  }

  longestLine_ = std::max(longestLine_, f.longestLine);
  lines_.append(f.lines);
  checkedBytes_ += f.checkedBytes;
}

bool FindingsMerger::finish(DotFileFacts& facts) {
  // The last run is still open here. Closing it changes the counts, so finish() may be called only
  // once.
  if (dots_ > 0) closeRun(openRun_);
  facts.dotLines = dots_;
  facts.blankAfterFirstDot = hasStrands_;
  facts.strands = strands_;
  facts.strandsOfSeveral = strandsOfSeveral_;
  facts.firstStrandOfSeveral = firstStrandOfSeveral_;
  facts.lastDotLine = lastDotLine_;
  facts.lines = lines_;
  return errors_;
}

}  // namespace huva
