// What the Python surface of a point cloud cannot reach: the eight-lane tree query (a collider's cloud
// against cloud test), its refusal of trees padded for fewer lanes, and the member tests that skip the
// tree prefilter.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "check.hpp"
#include "collision/pointcloud/pointcloud_tests.hpp"
#include "common/internal_error.hpp"

using namespace tarnwick::collision;
using tarnwick::vm::Affine3f;
using tarnwick::vm::Vec3f;

namespace {

std::mt19937 rng(99);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

std::vector<Vec3f> random_points(std::size_t n, float spread) {
  std::vector<Vec3f> pts(n);
  for (Vec3f& p : pts) p = {uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)};
  return pts;
}

// Eight lanes answer as the eight single queries together, NaN centres and out-of-range radii included.
void eight_lanes_agree_with_single_queries() {
  for (std::size_t n : {0u, 1u, 5u, 64u, 700u}) {
    const Pointcloud cloud = make_pointcloud(random_points(n, 2.0f), 0.05f, 0.6f, 0.02f);
    const Capt& tree = cloud->capt();
    int hits = 0;
    for (int round = 0; round < 400; ++round) {
      float cx[8], cy[8], cz[8], r[8];
      bool any = false;
      for (int l = 0; l < 8; ++l) {
        cx[l] = uniform(-2.5f, 2.5f), cy[l] = uniform(-2.5f, 2.5f), cz[l] = uniform(-2.5f, 2.5f);
        r[l] = round % 9 == 0 ? uniform(0.0f, 2.0f) : uniform(0.05f, 0.4f);
        if (round % 13 == 0 && l == 3) cx[l] = std::numeric_limits<float>::quiet_NaN();
        any |= capt_collides(tree, {cx[l], cy[l], cz[l]}, r[l]);
      }
      CHECK_EQ(capt_collides8(tree, cx, cy, cz, r), any);
      hits += any;
    }
    CHECK(n < 64 || (hits > 0 && hits < 400));
  }
}

void fewer_than_eight_lanes_is_an_internal_failure() {
  Capt tree;
  try_with_point_radius(random_points(20, 1.0f), 0.0f, 1.0f, 0.0f, &tree);
  const bool before = capt_collides(tree, {0.1f, 0.2f, 0.3f}, 0.5f);
  tree.lanes_log2 = 2;
  const float c[8] = {}, r[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  std::string message;
  try {
    capt_collides8(tree, c, c, c, r);
  } catch (const tarnwick::InternalError& e) {
    message = e.what();
  }
  CHECK_STR(message, "CAPT must be constructed with at least 8 lanes for f32x8 queries");
  CHECK_EQ(capt_collides(tree, {0.1f, 0.2f, 0.3f}, 0.5f), before);  // the single query needs no lanes
}

bool brute_clouds(const std::vector<Vec3f>& a, const Affine3f* ma, float ra, const std::vector<Vec3f>& b,
                  const Affine3f* mb, float rb) {
  for (const Vec3f& p : a)
    for (const Vec3f& q : b) {
      const Vec3f wp = ma ? tarnwick::vm::f32::transform_point(*ma, p) : p;
      const Vec3f wq = mb ? tarnwick::vm::f32::transform_point(*mb, q) : q;
      const Vec3f d = wp - wq;
      const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
      if (dist <= double(ra) + rb + 1e-4) return true;
    }
  return false;
}

// Point against tree, either cloud supplying the points, with and without transforms, against every pair.
void cloud_against_cloud_matches_brute_force() {
  int checked = 0, hits = 0;
  for (int round = 0; round < 200; ++round) {
    const std::vector<Vec3f> pa = random_points(1 + round % 23, 1.0f), pb = random_points(1 + round % 17, 1.0f);
    const float ra = uniform(0.05f, 0.2f), rb = uniform(0.05f, 0.2f);
    Pointcloud a = make_pointcloud(pa, 0.0f, 0.5f, ra), b = make_pointcloud(pb, 0.0f, 0.5f, rb);
    const Vec3f shift{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    const float angle = uniform(0, 6);
    const tarnwick::vm::Quatf turn{0, 0, std::sin(angle / 2), std::cos(angle / 2)};
    if (round % 2) a = translated(rotated(a, turn), shift);
    if (round % 3 == 0) b = translated(b, Vec3f{0.1f, -0.2f, 0.3f});
    // the world positions of the points, from the clouds' own transforms
    const Affine3f wa = inverse(a->inverse_transform.value_or(Affine3f{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}));
    const Affine3f wb = inverse(b->inverse_transform.value_or(Affine3f{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}));
    const bool near = brute_clouds(pa, &wa, ra, pb, &wb, rb);
    const bool exact = brute_clouds(pa, &wa, ra - 2e-4f, pb, &wb, rb);
    if (near != exact) continue;  // a pair at contact within rounding
    CHECK_EQ(pointcloud_pointcloud_collides(a, b), near);
    CHECK_EQ(pointcloud_pointcloud_collides(b, a), near);
    ++checked;
    hits += near;
  }
  CHECK(checked > 150 && hits > 10 && hits < checked - 10);
  const Pointcloud empty = make_pointcloud({}, 0.0f, 1.0f, 1.0f);
  CHECK(!pointcloud_pointcloud_collides(empty, make_pointcloud(random_points(9, 0.1f), 0.0f, 1.0f, 1.0f)));
}

// A collider's member test scans without the tree prefilter, so a range too small for the query's bounding
// sphere does not hide a touching point from it.
void member_tests_skip_the_prefilter() {
  const Pointcloud narrow = make_pointcloud(std::vector<Vec3f>{{0, 10, 0}, {5, 0, 0}}, 0.0f, 0.5f, 0.1f);
  const Capsule cap = make_capsule({-3, 0.15f, 0}, {5, 0.15f, 0}, 0.1f);
  CHECK(capsule_pointcloud_collides(cap, narrow));
  CHECK(!capsule_pointcloud_collides_direct(cap, narrow));
  // spheres always ask the tree, moved into the cloud's coordinates
  const Pointcloud moved = translated(narrow, Vec3f{1, 0, 0});
  CHECK(sphere_pointcloud_collides(Sphere{{6.25f, 0, 0}, 0.2f}, moved));
  CHECK(!sphere_pointcloud_collides(Sphere{{6.35f, 0, 0}, 0.2f}, moved));
  CHECK(!sphere_pointcloud_collides(Sphere{{5.25f, 0, 0}, 0.2f}, moved));
}

}  // namespace

int main() {
  eight_lanes_agree_with_single_queries();
  fewer_than_eight_lanes_is_an_internal_failure();
  cloud_against_cloud_matches_brute_force();
  member_tests_skip_the_prefilter();
  CHECK_MAIN_RETURN();
}
