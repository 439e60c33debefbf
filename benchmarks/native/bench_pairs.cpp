// Nanoseconds per native pair test (the prefiltered form a shape's `collides` runs), over 2^20 random pairs
// per row (2^14 for the near-contact rows), so the cost of the test itself is seen apart from the Python call around it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <random>
#include <vector>

#include "collision/any_shape.hpp"

using namespace tarnwick::collision;

namespace {

constexpr int kPairs = 1 << 20;
constexpr int kNearPairs = 1 << 14;  // near-contact pairs are picked by a costly float64 scan
std::mt19937 rng(7);

float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
Vec3f point(float spread) { return {uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)}; }

Sphere random_sphere() { return {point(3), uniform(0.2f, 1.5f)}; }
Capsule random_capsule() {
  Vec3f p = point(3);
  return make_capsule(p, p + point(1.5f), uniform(0.2f, 1.0f));
}
Cylinder random_cylinder() {
  Vec3f p = point(3);
  return make_cylinder(p, p + point(1.5f), uniform(0.2f, 1.0f));
}
Cuboid random_cuboid() {
  // a random rotation from a random unit quaternion
  float q[4];
  float n = 0;
  for (float& c : q) n += (c = uniform(-1, 1)) * c;
  n = std::sqrt(n);
  for (float& c : q) c /= n;
  const tarnwick::vm::Quatf rq{q[0], q[1], q[2], q[3]};
  const Vec3f axes[3] = {tarnwick::vm::f32::rotate(rq, {1, 0, 0}), tarnwick::vm::f32::rotate(rq, {0, 1, 0}),
                         tarnwick::vm::f32::rotate(rq, {0, 0, 1})};
  return make_cuboid(point(3), axes, {uniform(0.2f, 1.2f), uniform(0.2f, 1.2f), uniform(0.2f, 1.2f)});
}

// Squared distance of a point to a box or to a solid cylinder, in double precision (setup only).
double box_dist_sq(const Cuboid& b, Vec3f p) {
  double s = 0;
  for (int k = 0; k < 3; ++k) {
    const double o = double(b.axes[k].x) * (double(p.x) - b.center.x) + double(b.axes[k].y) * (double(p.y) - b.center.y) +
                     double(b.axes[k].z) * (double(p.z) - b.center.z);
    const double g = std::fabs(o) - b.half_extents[k];
    if (g > 0) s += g * g;
  }
  return s;
}
double cylinder_dist(const AxisShape& c, Vec3f p) {
  const double dx = c.dir.x, dy = c.dir.y, dz = c.dir.z;
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double wx = double(p.x) - c.p1.x, wy = double(p.y) - c.p1.y, wz = double(p.z) - c.p1.z;
  const double along = (wx * dx + wy * dy + wz * dz) / len;
  const double ex = wx - along * dx / len, ey = wy - along * dy / len, ez = wz - along * dz / len;
  const double radial = std::sqrt(ex * ex + ey * ey + ez * ez);
  const double da = std::max({-along, along - len, 0.0}), dr = std::max(radial - c.radius, 0.0);
  return std::sqrt(da * da + dr * dr);
}
// The least distance of 400 points of an axis segment to a shape, less the radius: near zero the cheap
// candidates and samples of the pair tests leave the answer open and the exact paths run.
template <class Dist>
double axis_gap(const AxisShape& s, Dist dist) {
  double best = 1e300;
  for (int i = 0; i <= 400; ++i) best = std::min(best, dist(s.p1 + s.dir * (i / 400.0f)));
  return best - s.radius;
}

template <class A, class B, class MakeA, class MakeB, class Keep>
void row(const char* label, MakeA make_a, MakeB make_b, Keep keep, int pairs = kPairs) {
  std::vector<A> as;
  std::vector<B> bs;
  as.reserve(pairs);
  bs.reserve(pairs);
  while (static_cast<int>(as.size()) < pairs) {
    A a = make_a();
    B b = make_b();
    if (!keep(a, b)) continue;
    as.push_back(a);
    bs.push_back(b);
  }
  double best = 1e300;
  long hits = 0;
  for (int rep = 0; rep < 5; ++rep) {
    hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) hits += collides(as[i], bs[i]);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ns / pairs);
  }
  std::printf("%-34s %8.2f ns/test   (%.0f%% colliding)\n", label, best, 100.0 * hits / pairs);
}
template <class A, class B, class MakeA, class MakeB>
void row(const char* label, MakeA make_a, MakeB make_b) {
  row<A, B>(label, make_a, make_b, [](const A&, const B&) { return true; });
}

}  // namespace

int main() {
  std::printf("native pair tests, %d random pairs per row, best of 5\n", kPairs);
  row<Sphere, Sphere>("sphere-sphere", random_sphere, random_sphere);
  row<Capsule, Capsule>("capsule-capsule", random_capsule, random_capsule);
  row<Cuboid, Cuboid>("cuboid-cuboid (rotated)", random_cuboid, random_cuboid);
  row<Capsule, Cuboid>("capsule-cuboid", random_capsule, random_cuboid);
  row<Cylinder, Cylinder>("cylinder-cylinder", random_cylinder, random_cylinder);
  row<Sphere, Cuboid>("sphere-cuboid", random_sphere, random_cuboid);
  row<Sphere, Cylinder>("sphere-cylinder", random_sphere, random_cylinder);
  row<Capsule, Cylinder>("capsule-cylinder", random_capsule, random_cylinder);
  row<Cylinder, Cuboid>("cylinder-cuboid", random_cylinder, random_cuboid);
  // Near contact (within 0.02 of touching), where the cheap tests are most often inconclusive.
  auto near = [](double gap) { return std::fabs(gap) < 0.02; };
  row<Capsule, Cuboid>("capsule-cuboid near contact", random_capsule, random_cuboid, [&](const Capsule& a, const Cuboid& b) {
    return near(axis_gap(a, [&](Vec3f p) { return std::sqrt(box_dist_sq(b, p)); }));
  }, kNearPairs);
  row<Cylinder, Cuboid>("cylinder-cuboid near contact", random_cylinder, random_cuboid, [&](const Cylinder& a, const Cuboid& b) {
    return near(axis_gap(a, [&](Vec3f p) { return std::sqrt(box_dist_sq(b, p)); }));
  }, kNearPairs);
  row<Capsule, Cylinder>("capsule-cylinder near contact", random_capsule, random_cylinder, [&](const Capsule& a, const Cylinder& b) {
    return b.rdv > 0 && near(axis_gap(a, [&](Vec3f p) { return cylinder_dist(b, p); }));
  }, kNearPairs);
  return 0;
}
