// Nanoseconds per native pair test (the prefiltered form a shape's `collides` runs), over a million random
// pairs per row, so the cost of the test itself is seen apart from the Python call around it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "collision/any_shape.hpp"

using namespace tarnwick::collision;

namespace {

constexpr int kPairs = 1 << 20;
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

template <class A, class B, class MakeA, class MakeB>
void row(const char* label, MakeA make_a, MakeB make_b) {
  std::vector<A> as;
  std::vector<B> bs;
  as.reserve(kPairs);
  bs.reserve(kPairs);
  for (int i = 0; i < kPairs; ++i) {
    as.push_back(make_a());
    bs.push_back(make_b());
  }
  double best = 1e300;
  long hits = 0;
  for (int rep = 0; rep < 5; ++rep) {
    hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPairs; ++i) hits += collides(as[i], bs[i]);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ns / kPairs);
  }
  std::printf("%-26s %8.2f ns/test   (%.0f%% colliding)\n", label, best, 100.0 * hits / kPairs);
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
  return 0;
}
