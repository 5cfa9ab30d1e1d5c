#include "geometry/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace huva {
namespace {

struct Point {
  double x, y, z;
};

double dot(const Vector3& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Points on the surface of each sphere, on a coarse grid of angles.
std::vector<Point> surfacePoints(const std::vector<DotPoint>& spheres) {
  std::vector<Point> points;
  for (const DotPoint& s : spheres) {
    for (int i = 0; i <= 12; ++i) {
      for (int j = 0; j < 24; ++j) {
        const double polar = M_PI * i / 12, around = 2 * M_PI * j / 24;
        points.push_back({s.x + s.radius * std::sin(polar) * std::cos(around),
                          s.y + s.radius * std::cos(polar),
                          s.z + s.radius * std::sin(polar) * std::sin(around)});
      }
    }
  }
  return points;
}

// How far across the frame the farthest point lies, as a share of the half
// width (x) and of the half height (y), for POV-Ray's perspective camera
// placed as the framing says at image aspect `aspect`.
void frameShares(const Framing::Camera& c, double aspect, const std::vector<Point>& points,
                 double& maxX, double& maxY, double& spanX, double& spanY) {
  const double distance = c.nearDepth + std::max(c.widthReach / aspect, c.heightReach);
  const Point eye{c.lookAt.x - c.view.x * distance, c.lookAt.y - c.view.y * distance,
                  c.lookAt.z - c.view.z * distance};
  double lowX = 1e300, highX = -1e300, lowY = 1e300, highY = -1e300;
  maxX = maxY = 0;
  for (const Point& p : points) {
    const Point rel{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    const double depth = dot(Framing::viewAxis(), rel);
    ASSERT_GT(depth, 0.0);
    const double x =
        dot(Framing::rightAxis(), rel) / depth * Framing::FOCAL_LENGTH / (0.5 * aspect);
    const double y = dot(Framing::upAxis(), rel) / depth * Framing::FOCAL_LENGTH / 0.5;
    maxX = std::max(maxX, std::fabs(x));
    maxY = std::max(maxY, std::fabs(y));
    lowX = std::min(lowX, x), highX = std::max(highX, x);
    lowY = std::min(lowY, y), highY = std::max(highY, y);
  }
  spanX = (highX - lowX) / 2, spanY = (highY - lowY) / 2;
}

TEST(Framing, AxesAreSquareAndTheRightAxisIsLevel) {
  const Vector3 r = Framing::rightAxis(), u = Framing::upAxis(), v = Framing::viewAxis();
  EXPECT_NEAR(0.0, r.y, 1e-15);
  EXPECT_NEAR(0.0, r.x * u.x + r.y * u.y + r.z * u.z, 1e-15);
  EXPECT_NEAR(0.0, r.x * v.x + r.y * v.y + r.z * v.z, 1e-15);
  EXPECT_NEAR(1.0, u.x * u.x + u.y * u.y + u.z * u.z, 1e-15);
  // Seen from above: the camera looks down, and up leans away from it.
  EXPECT_LT(v.y, 0.0);
  EXPECT_GT(u.y, 0.0);
}

// Every model fits the frame with its margin at every aspect, and fills a
// good part of it; the sphere grid stands for the model's surface.
TEST(Framing, WholeModelInViewAndLargeAtEveryAspect) {
  struct Model {
    const char* name;
    std::vector<DotPoint> spheres;
  };
  std::vector<DotPoint> flat, line, far, tall;
  for (int i = 0; i < 40; ++i) {
    const double a = 0.3 * i;
    flat.push_back({6 * std::cos(a), 6 * std::sin(a), 0, 0.5});
    line.push_back({0.5 * i, 0, 0, 0.3});
    far.push_back({1e4 + std::cos(a), 1e4 + std::sin(a), -1e4 + 0.1 * i, 0.25});
    tall.push_back({0, 0.5 * i, 0, 0.3});
  }
  const Model models[] = {
      {"flat", flat}, {"line", line}, {"far", far}, {"tall", tall}, {"dot", {{3, -2, 7, 1.5}}}};
  for (const Model& m : models) {
    Framing framing;
    for (const DotPoint& s : m.spheres) framing.takeInSphere(s);
    const Framing::Camera c = framing.camera(1e-6);
    for (double aspect : {0.5, 0.75, 4.0 / 3.0, 2.0}) {
      double maxX, maxY, spanX, spanY;
      ASSERT_NO_FATAL_FAILURE(
          frameShares(c, aspect, surfacePoints(m.spheres), maxX, maxY, spanX, spanY));
      EXPECT_LE(maxX, Framing::FILL) << m.name << " at " << aspect;
      EXPECT_LE(maxY, Framing::FILL) << m.name << " at " << aspect;
      EXPECT_GE(std::max(spanX, spanY), 0.65) << m.name << " at " << aspect;
    }
  }
}

// A connector's end circle reaches as far as its rim, no farther.
TEST(Framing, CircleReachesItsRim) {
  Framing byCircle, bySpheres;
  byCircle.takeInCircle({0, 0, 0, 2}, {1, 0, 0});
  const Framing::Camera c = byCircle.camera(0);
  // The rim's points as tiny spheres give the same box.
  for (int j = 0; j < 3600; ++j) {
    const double a = 2 * M_PI * j / 3600;
    bySpheres.takeInSphere({0, 2 * std::cos(a), 2 * std::sin(a), 0});
  }
  const Framing::Camera d = bySpheres.camera(0);
  EXPECT_NEAR(d.nearDepth, c.nearDepth, 1e-5);
  EXPECT_NEAR(d.widthReach, c.widthReach, 1e-5);
  EXPECT_NEAR(d.heightReach, c.heightReach, 1e-5);
  EXPECT_NEAR(-2.0, c.lowestY, 1e-12);
}

// A model taken in by runs, each run's frame on its own, then folded in
// the runs' order, has the frame of the whole model taken in at once, to
// the bit: ties of -0 and +0 keep the first, and circles that one frame
// leaves out (the frame held them) and the other takes in change nothing.
TEST(Framing, RunsFoldedInOrderFrameAsOneModel) {
  struct Item {
    bool circle;
    DotPoint at;
    Vector3 axis;
  };
  const auto takeIn = [](Framing& f, const Item& item) {
    if (item.circle) {
      f.takeInCircle(item.at, item.axis);
    } else {
      f.takeInSphere(item.at);
    }
  };
  const auto bits = [](const Framing::Camera& c) {
    const double v[] = {c.lookAt.x, c.lookAt.y,   c.lookAt.z,     c.nearDepth, c.widthReach,
                        c.heightReach, c.reach, c.keyLight.x, c.fillLight.y, c.lowestY};
    return std::vector<std::uint64_t>(reinterpret_cast<const std::uint64_t*>(v),
                                      reinterpret_cast<const std::uint64_t*>(v) + std::size(v));
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-5, 5), radius(0, 2);
  for (int model = 0; model < 200; ++model) {
    std::vector<Item> items;
    // Zeros of both signs first, in either order: the lowest point ties.
    const DotPoint plus{0, 0, 0, 0}, minus{-0.0, -0.0, -0.0, 0};
    items.push_back({false, model % 2 ? plus : minus, {}});
    items.push_back({false, model % 2 ? minus : plus, {}});
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Small ones near the middle, which a grown frame holds already.
      const double scale = random() % 3 == 0 ? 0.1 : 1.0;
      items.push_back({random() % 2 == 0,
                       {scale * coordinate(random), scale * coordinate(random),
                        scale * coordinate(random), scale * radius(random)},
                       {coordinate(random), coordinate(random), coordinate(random)}});
    }
    Framing whole;
    for (const Item& item : items) takeIn(whole, item);
    Framing folded, run;
    for (std::size_t i = 0; i < items.size(); ++i) {
      takeIn(run, items[i]);
      if (random() % 4 == 0 || i + 1 == items.size()) {
        folded.takeIn(run);
        run = Framing{};
      }
    }
    folded.takeIn(Framing{});  // an empty run changes nothing
    SCOPED_TRACE(model);
    EXPECT_EQ(bits(whole.camera(0.5)), bits(folded.camera(0.5)));
  }
}

// A model's first object taken in by its own frame and every later one by
// frames that follow it, run by run, folded in the runs' order: the frame
// of the whole model to the bit, also where projections are NaN (an
// infinite coordinate on an axis it is square to): a NaN stays in the
// frame only when the first object brings it, and a run that starts with
// one still takes in the rest of its objects.
TEST(Framing, FollowingRunsFoldedAfterTheFirstObjectFrameAsOneModel) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto takeIn = [](Framing& f, bool circle, const DotPoint& at, const Vector3& axis) {
    if (circle) {
      f.takeInCircle(at, axis);
    } else {
      f.takeInSphere(at);
    }
  };
  const auto bits = [](const Framing::Camera& c) {
    const double v[] = {c.lookAt.x,     c.lookAt.y, c.lookAt.z,    c.nearDepth,   c.widthReach,
                        c.heightReach, c.reach,    c.keyLight.x, c.fillLight.y, c.lowestY};
    std::vector<std::uint64_t> out(std::size(v));
    std::memcpy(out.data(), v, sizeof v);
    return out;
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-5, 5), radius(0, 2);
  for (int model = 0; model < 400; ++model) {
    struct Item {
      bool circle;
      DotPoint at;
      Vector3 axis;
    };
    std::vector<Item> items;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      Item item{random() % 2 == 0,
                {coordinate(random), coordinate(random), coordinate(random), radius(random)},
                {coordinate(random), coordinate(random), coordinate(random)}};
      switch (random() % 8) {
        case 0:  // NaN along the world's y and beyond
          item.at.x = random() % 2 ? inf : -inf;
          break;
        case 1:
          item.at.radius = inf;
          break;
        case 2:  // ties of -0 and +0
          item.at = random() % 2 ? DotPoint{0, 0, 0, 0} : DotPoint{-0.0, -0.0, -0.0, 0};
          break;
        default:
          break;
      }
      items.push_back(item);
    }
    Framing whole;
    for (const Item& item : items) takeIn(whole, item.circle, item.at, item.axis);
    Framing folded;
    takeIn(folded, items[0].circle, items[0].at, items[0].axis);
    Framing run = Framing::following();
    for (std::size_t i = 1; i < items.size(); ++i) {
      takeIn(run, items[i].circle, items[i].at, items[i].axis);
      if (random() % 3 == 0 || i + 1 == items.size()) {
        folded.takeIn(run);
        run = Framing::following();
      }
    }
    folded.takeIn(Framing::following());  // a run of nothing changes nothing
    SCOPED_TRACE(model);
    EXPECT_EQ(bits(whole.camera(0.5)), bits(folded.camera(0.5)));
  }
}

}  // namespace
}  // namespace huva
