// The collider's member index against a plain scan: for every query, the members it hands to the test are
// exactly the finite members passing the member rule plus every non-finite member, whatever the history
// of appends and rebuilds, and on data made to sit on the rule's rounding edge (huge, tiny and negative
// radii, exact contact, overflowing squares).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "check.hpp"
#include "collision/collider/member_index.hpp"

using namespace tarnwick::collision;
using tarnwick::vm::Vec3f;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::mt19937 rng(2024);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

float odd_value() {
  static const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 1e-45f, -1e-38f, 1e19f, -1e19f,
                               3.4e38f, -3.4e38f, kInf, -kInf, kNaN, 0.1f, 2.0f};
  return pool[std::uniform_int_distribution<int>(0, sizeof pool / sizeof pool[0] - 1)(rng)];
}

Sphere random_sphere(float spread, bool odd) {
  auto v = [&](float lo, float hi) { return odd && uniform(0, 1) < 0.25f ? odd_value() : uniform(lo, hi); };
  return {{v(-spread, spread), v(-spread, spread), v(-spread, spread)}, v(-0.2f, 1.0f)};
}

bool finite(const Sphere& s) {
  return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) &&
         std::isfinite(s.radius);
}

// Members the index hands over (sorted) against the plain scan's.
void compare(const MemberIndex& index, const SpheresSoA& set, const Sphere& q) {
  std::vector<std::size_t> got, want;
  index.visit(q, true, [&](std::size_t i) {
    got.push_back(i);
    return false;
  });
  std::sort(got.begin(), got.end());
  bool any_finite = false;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const Sphere m = set.slot(i);
    const bool pass = finite(m) && set_sphere_overlaps(m, q);
    any_finite = any_finite || pass;
    if (pass || !finite(m)) want.push_back(i);
  }
  CHECK(got == want);
  if (got != want) std::fprintf(stderr, "  query (%g %g %g; %g), %zu members\n", q.center.x, q.center.y,
                                q.center.z, q.radius, set.size());
  // The kind-level form: every member when a finite one passes, the non-finite ones otherwise.
  std::size_t visited = 0;
  index.visit(q, false, [&](std::size_t) {
    ++visited;
    return false;
  });
  std::size_t nonfinite = 0;
  for (std::size_t i = 0; i < set.size(); ++i) nonfinite += !finite(set.slot(i));
  CHECK_EQ(visited, any_finite ? set.size() : nonfinite);
}

// Queries near members (through their surfaces, where rounding decides) and anywhere.
Sphere query_near(const SpheresSoA& set, float spread, bool odd) {
  if (set.size() == 0 || uniform(0, 1) < 0.3f) return random_sphere(spread * 1.2f, odd);
  const Sphere m = set.slot(rng() % set.size());
  Vec3f d{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float rho = uniform(0, 0.5f);
  const float reach = (m.radius + rho) / (len > 0 ? len : 1.0f);
  return {{m.center.x + d.x * reach, m.center.y + d.y * reach, m.center.z + d.z * reach}, rho};
}

void grows_and_queries_like_a_scan(float spread, bool odd) {
  SpheresSoA set;
  MemberIndex index;
  for (int round = 0; round < 60; ++round) {
    const int add = round % 7 == 0 ? 200 : static_cast<int>(rng() % 12);
    for (int k = 0; k < add; ++k) set.push(random_sphere(spread, odd));
    index.catch_up(set);
    CHECK_EQ(index.seen(), set.size());
    for (int k = 0; k < 40; ++k) compare(index, set, query_near(set, spread, odd));
  }
  // A copy keeps answering for its own members while the original grows on.
  MemberIndex copy = index;
  SpheresSoA frozen = set;
  for (int k = 0; k < 300; ++k) set.push(random_sphere(spread, odd));
  index.catch_up(set);
  for (int k = 0; k < 100; ++k) {
    compare(copy, frozen, query_near(frozen, spread, odd));
    compare(index, set, query_near(set, spread, odd));
  }
}

void special_queries_and_degenerate_sets() {
  SpheresSoA set;
  for (int i = 0; i < 500; ++i) set.push({{float(i % 10), float(i / 10 % 10), float(i / 100)}, 0.25f});
  set.push({{0, 0, 0}, kInf});
  set.push({{kNaN, 0, 0}, 1});
  set.push({{5, 5, 5}, -3});  // the squared rule lets a negative radius reach |r + rho|
  MemberIndex index;
  index.catch_up(set);
  const Sphere queries[] = {{{1e6f, 0, 0}, 1},   {{0, 0, 0}, kInf},  {{kNaN, 0, 0}, 1}, {{0, 0, 0}, kNaN},
                            {{kInf, 0, 0}, kInf}, {{-kInf, 0, 0}, 1}, {{3, 3, 3}, -0.5f}, {{4.5f, 4.5f, 2}, 0},
                            {{3.4e38f, 0, 0}, 3.4e38f}, {{1e19f, 1e19f, 0}, 1e19f}};
  for (const Sphere& q : queries) compare(index, set, q);

  // Every member at one point: the splits cannot separate them, and the tree still answers.
  SpheresSoA same;
  for (int i = 0; i < 300; ++i) same.push({{1, 1, 1}, 0.5f});
  MemberIndex one;
  one.catch_up(same);
  compare(one, same, {{2, 1, 1}, 0.5f});
  compare(one, same, {{2.0001f, 1, 1}, 0.5f});

  // A set that shrank (cleared and refilled) is taken in anew.
  same.clear();
  same.push({{9, 9, 9}, 1});
  one.catch_up(same);
  CHECK_EQ(one.seen(), 1u);
  compare(one, same, {{9, 9, 10.5f}, 0.5f});
  compare(one, same, {{1, 1, 1}, 0.5f});
}

}  // namespace

int main() {
  grows_and_queries_like_a_scan(10.0f, false);
  grows_and_queries_like_a_scan(1e-3f, false);
  grows_and_queries_like_a_scan(1e4f, true);
  special_queries_and_degenerate_sets();
  CHECK_MAIN_RETURN();
}
