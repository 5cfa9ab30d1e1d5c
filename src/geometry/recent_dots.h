#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numeric/dot_point.h"

namespace huva {

// The last CAPACITY dots, with the strand each came from: how a strand that
// branches from a dot of an earlier one (a converted tree's or neuron's
// branch starts at or inside the dot it grows from) finds the sphere it
// starts in. Bounded, so that memory stays flat however many dots there
// are; a branch from a dot further back is not found and keeps its cap.
class RecentDots {
 public:
  static constexpr std::size_t CAPACITY = 1024;

  void clear() {
    dots_.clear();
    next_ = 0;
  }

  void add(const DotPoint& dot, std::int64_t strand) {
    const Entry entry{dot, strand};
    if (dots_.size() < CAPACITY) {
      dots_.push_back(entry);
    } else {
      dots_[next_] = entry;
      next_ = (next_ + 1) % CAPACITY;
    }
  }

  // The remembered dot of another strand whose sphere holds `dot`'s centre
  // deepest (the most room from that centre to its surface), or failing
  // that, whose sphere reaches deepest into `dot`'s, if any.
  bool around(const DotPoint& dot, std::int64_t strand, DotPoint& found) const {
    const double reach = std::fabs(dot.radius);
    double room = -reach;
    for (const Entry& e : dots_) {
      if (e.strand == strand) continue;
      const double r = std::fabs(e.dot.radius);
      const double dx = dot.x - e.dot.x, dy = dot.y - e.dot.y, dz = dot.z - e.dot.z;
      const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r - distance > room) {
        room = r - distance;
        found = e.dot;
      }
    }
    return room > -reach;
  }

 private:
  struct Entry {
    DotPoint dot;
    std::int64_t strand;
  };
  std::vector<Entry> dots_;
  std::size_t next_ = 0;
};

}  // namespace huva
