// The 4-lane plane scan of the polytope tests against its scalar definition: random planes and vertices
// of every count around the lane width (the tail lanes are padding), NaN and infinite products, signed
// zeros, and a smallest projection exactly equal to the offset (touching is not separated).
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "check.hpp"
#include "collision/polytope_scan.hpp"

using namespace tarnwick::collision;

namespace {

std::mt19937 rng(11);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 1e-45f, 3.4028235e38f, kInf, -kInf, kNaN};

float value() {
  const int pick = static_cast<int>(rng() % 16);
  if (pick == 0) return kSpecial[rng() % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
  if (pick <= 4) return static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.5f;
  return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
}
Vec3f vec() { return {value(), value(), value()}; }

}  // namespace

int main() {
#if defined(__SSE2__)
  int separated = 0, total = 0;
  for (int n = 0; n < 200000; ++n) {
    std::vector<Plane> planes(rng() % 14);
    std::vector<Vec3f> vertices(rng() % 10);
    for (Plane& p : planes) p = Plane{vec(), value()};
    for (Vec3f& v : vertices) v = vec();
    // Offsets are often set to some vertex's projection, so the smallest one can equal the offset.
    for (Plane& p : planes)
      if (!vertices.empty() && rng() % 2) p.d = tarnwick::vm::f32::dot(p.normal, vertices[rng() % vertices.size()]);
    const bool a = some_plane_separates_scalar(planes.data(), planes.size(), vertices.data(), vertices.size());
    const bool b = some_plane_separates_w4(planes.data(), planes.size(), vertices.data(), vertices.size());
    if (a != b) {
      check::fail(__FILE__, __LINE__, "plane scan: scalar " + std::to_string(a) + " lanes " + std::to_string(b));
      break;
    }
    separated += a;
    ++total;
  }
  // Both answers must be common, or the agreement says nothing.
  CHECK(separated > total / 10 && separated < total * 9 / 10);

  // A unit cube's faces against vertices touching the +x face, then just beyond it; no vertices at all.
  std::vector<Plane> cube;
  for (int k = 0; k < 3; ++k)
    for (const float s : {1.0f, -1.0f}) {
      Vec3f n{0, 0, 0};
      n[k] = s;
      cube.push_back(Plane{n, 1.0f});
    }
  const Vec3f touching[2] = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.5f, 0.0f}};
  const Vec3f beyond[2] = {{1.0000001f, 0.0f, 0.0f}, {2.0f, 0.5f, 0.0f}};
  CHECK(!some_plane_separates_w4(cube.data(), cube.size(), touching, 2));
  CHECK(some_plane_separates_w4(cube.data(), cube.size(), beyond, 2));
  CHECK(some_plane_separates_w4(cube.data(), cube.size(), beyond, 0));
  // A NaN product is skipped: the other vertex alone decides.
  const Vec3f with_nan[2] = {{kNaN, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}};
  CHECK(some_plane_separates_w4(cube.data(), 1, with_nan, 2));
  CHECK(some_plane_separates_scalar(cube.data(), 1, with_nan, 2));
#else
  std::puts("no 4-lane kernels on this target");
#endif
  CHECK_MAIN_RETURN();
}
