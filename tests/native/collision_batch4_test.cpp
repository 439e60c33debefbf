// The 4-lane kernels of the sampled pair tests against their scalar definitions: the lane masks must agree
// bit for bit on random data and on adversarial values (signed zeros, NaN, infinities, denormals, values at
// the clamp edges and exactly on the boundaries the comparisons draw).
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "check.hpp"
#include "collision/batch4.hpp"

using namespace tarnwick::collision;

namespace {

std::mt19937 rng(7);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 1e-30f, -1e-30f, 1e-45f, 1.1920929e-7f,
                              3.4028235e38f, -3.4028235e38f, kInf, -kInf, kNaN, 2.0f, -2.0f};

// Mostly ordinary values, sometimes a special one, sometimes small integers so that exact contact and
// exact clamp edges occur.
float value(float scale = 2.0f) {
  const int pick = static_cast<int>(rng() % 10);
  if (pick == 0) return kSpecial[rng() % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
  if (pick <= 2) return static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.5f;
  return std::uniform_real_distribution<float>(-scale, scale)(rng);
}
Vec3f vec() { return {value(), value(), value()}; }
float param() {
  const int pick = static_cast<int>(rng() % 4);
  if (pick == 0) return value();
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

AxisShape axis_shape() {
  AxisShape c{};
  c.p1 = vec();
  c.dir = (rng() % 6 == 0) ? Vec3f{0.0f, 0.0f, value()} : vec();
  c.radius = std::fabs(value());
  c.rdv = rdv_of(c.dir);
  if (rng() % 20 == 0) c.rdv = value();  // restored states carry whatever was stored
  c.z_aligned = z_aligned_of(c.dir);
  return c;
}

}  // namespace

int main() {
#if defined(__SSE2__)
  int agree_hits = 0;
  for (int n = 0; n < 200000; ++n) {
    const BoxSegment s{vec(), vec(), {std::fabs(value()), value(), std::fabs(value())}};
    const float t[4] = {param(), param(), param(), param()};
    const float r2 = value() * value();
    const unsigned a = box_candidates_within_scalar(s, t, r2), b = box_candidates_within_w4(s, t, r2);
    if (a != b) {
      check::fail(__FILE__, __LINE__, "box candidates: scalar " + std::to_string(a) + " lanes " + std::to_string(b));
      break;
    }
    agree_hits += a != 0;

    const AxisShape c = axis_shape();
    const Vec3f p = vec(), dir = vec();
    const float sp[4] = {param(), param(), param(), param()};
    const float rho = value();
    const unsigned h1 = cylinder_ball_hits_scalar(c, p, dir, sp, rho), h2 = cylinder_ball_hits_w4(c, p, dir, sp, rho);
    if (h1 != h2) {
      check::fail(__FILE__, __LINE__, "ball hits: scalar " + std::to_string(h1) + " lanes " + std::to_string(h2));
      break;
    }
    agree_hits += h1 != 0;

    const Vec3f q[4] = {vec(), vec(), vec(), vec()};
    const unsigned c1 = cylinder_contains_scalar(c, q), c2 = cylinder_contains_w4(c, q);
    if (c1 != c2) {
      check::fail(__FILE__, __LINE__, "contains: scalar " + std::to_string(c1) + " lanes " + std::to_string(c2));
      break;
    }
    agree_hits += c1 != 0;
  }
  // The data must exercise both answers, or the agreement says nothing.
  CHECK(agree_hits > 50000);

  // Points exactly on the boundaries: a box face at distance r, a cylinder rim and cap.
  {
    const BoxSegment s{{2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    const float t[4] = {0.0f, 1.0f, 0.5f, -0.0f};
    CHECK_EQ(box_candidates_within_scalar(s, t, 1.0f), 0xFu);
    CHECK_EQ(box_candidates_within_w4(s, t, 1.0f), 0xFu);
    CHECK_EQ(box_candidates_within_w4(s, t, 0.99999994f), 0u);
  }
  {
    const AxisShape c{{0, 0, 0}, {0, 0, 2}, 1.0f, 0.25f, true};
    const Vec3f q[4] = {{1, 0, 0}, {1, 0, 2}, {0, 0, 2.0000002f}, {1.0000001f, 0, 1}};
    CHECK_EQ(cylinder_contains_scalar(c, q), 0x3u);
    CHECK_EQ(cylinder_contains_w4(c, q), 0x3u);
    // A unit ball resting on the cap, touching the rim diagonally, and one just clear of the cap.
    const float s[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const unsigned scalar = cylinder_ball_hits_scalar(c, {0, 0, 3}, {3, 0, 0}, s, 1.0f);
    CHECK_EQ(scalar, cylinder_ball_hits_w4(c, {0, 0, 3}, {3, 0, 0}, s, 1.0f));
    CHECK_EQ(scalar, 0x3u);
  }
#else
  std::puts("no 4-lane kernels on this target");
#endif
  CHECK_MAIN_RETURN();
}
