// What the Python surface of a point cloud cannot reach: the eight-lane tree query (a collider's cloud
// against cloud test), its refusal of trees padded for fewer lanes, the member tests that skip the tree
// prefilter, the parallel counted build against a plain serial one, and the list limit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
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

// The build as one plain recursion: one growing list per axis, candidate lists copied at every node. The
// counted, chunked build must give exactly this tree.
struct SerialBuild {
  std::vector<Vec3f>& pts;
  float r_min_sq, r_max;
  Capt& tree;
  std::size_t leaves;
  std::vector<float> xs, ys, zs;

  static float sq(float v) { return v * v; }
  bool small(Vec3f lo, Vec3f hi) const { return sq(hi.x - lo.x) + sq(hi.y - lo.y) + sq(hi.z - lo.z) <= r_min_sq; }
  void append(Vec3f p) { xs.push_back(p.x), ys.push_back(p.y), zs.push_back(p.z); }

  void build(std::size_t begin, std::size_t len, int k, std::size_t i, std::vector<Vec3f> cands, Vec3f lo, Vec3f hi) {
    if (len == 1) return leaf(pts[begin], i - (leaves - 1), cands, lo, hi);
    const std::size_t mid = len / 2;
    Vec3f* first = pts.data() + begin;
    std::nth_element(first, first + mid, first + len, [k](const Vec3f& a, const Vec3f& b) { return a[k] < b[k]; });
    float left_max = first[0][k];
    for (std::size_t p = 1; p < mid; ++p) left_max = std::max(left_max, first[p][k]);
    const float s = (left_max + first[mid][k]) * 0.5f;
    tree.tests[i] = s;
    Vec3f left_hi = hi, right_lo = lo;
    left_hi[k] = s;
    right_lo[k] = s;
    std::vector<Vec3f> lc, rc;
    if (!small(lo, left_hi)) {
      for (const Vec3f& c : cands)
        if (c[k] <= s + r_max) lc.push_back(c);
      for (std::size_t p = mid; p < len; ++p)
        if (first[p][k] <= s + r_max) lc.push_back(first[p]);
    }
    if (!small(right_lo, hi)) {
      for (const Vec3f& c : cands)
        if (std::isfinite(c.x) && c[k] >= s - r_max) rc.push_back(c);
      for (std::size_t p = 0; p < mid; ++p)
        if (std::isfinite(first[p].x) && first[p][k] >= s - r_max) rc.push_back(first[p]);
    }
    build(begin, mid, (k + 1) % 3, 2 * i + 1, std::move(lc), lo, left_hi);
    build(begin + mid, mid, (k + 1) % 3, 2 * i + 2, std::move(rc), right_lo, hi);
  }

  void leaf(Vec3f p, std::size_t j, const std::vector<Vec3f>& cands, Vec3f lo, Vec3f hi) {
    Aabb& box = tree.aabbs[j];
    box = {p, p};
    const std::size_t start = xs.size();
    if (std::isfinite(p.x)) {
      append(p);
      float far = 0;
      for (int k = 0; k < 3; ++k) far = far + std::max(sq(lo[k] - p[k]), sq(hi[k] - p[k]));
      if (!(far <= r_min_sq))
        for (const Vec3f& c : cands) {
          box.lo = tarnwick::vm::f32::vmin(box.lo, c);
          box.hi = tarnwick::vm::f32::vmax(box.hi, c);
          append(c);
        }
      const float inf = std::numeric_limits<float>::infinity();
      while ((xs.size() - start) % 8) append({inf, inf, inf});
    }
    tree.starts[j + 1] = static_cast<std::uint32_t>(xs.size());
  }
};

bool same_bits(const float* a, const float* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0; }

void equal_trees(const Capt& got, const Capt& want, const std::vector<float> (&afforded)[3]) {
  CHECK(got.tests.size() == want.tests.size() && same_bits(got.tests.data(), want.tests.data(), got.tests.size()));
  CHECK(got.starts == want.starts);
  CHECK(got.aabbs.size() == want.aabbs.size() &&
        (got.aabbs.empty() || std::memcmp(got.aabbs.data(), want.aabbs.data(), got.aabbs.size() * sizeof(Aabb)) == 0));
  for (int k = 0; k < 3; ++k)
    CHECK(got.afforded[k].size() == afforded[k].size() &&
          same_bits(got.afforded[k].data(), afforded[k].data(), afforded[k].size()));
}

// Random, clustered and duplicated clouds, sizes that make several chunks, one and two threads.
void counted_build_equals_the_serial_build() {
  const float inf = std::numeric_limits<float>::infinity();
  for (int round = 0; round < 8; ++round) {
    const std::size_t n = std::vector<std::size_t>{0, 1, 3, 1000, 9000, 17000, 5000, 12000}[round];
    std::vector<Vec3f> pts = random_points(n, round % 2 ? 1.0f : 0.2f);
    if (round == 6)
      for (std::size_t i = 0; i < n; ++i) pts[i] = pts[i / 40];  // runs of equal points
    const float r_min = round % 3 == 0 ? 0.0f : 0.004f, r_max = round == 7 ? 0.0f : 0.03f;
    for (unsigned workers : {1u, 2u}) {
      CaptBuildOptions options;
      options.workers = workers;
      Capt got;
      CHECK(!try_with_point_radius(pts, r_min, r_max, 0.01f, &got, options));

      const std::size_t leaves = n <= 1 ? 1 : std::bit_ceil(n);
      Capt want;
      want.tests.assign(leaves - 1, inf);
      want.aabbs.assign(leaves, Aabb{{-inf, -inf, -inf}, {inf, inf, inf}});
      want.starts.assign(leaves + 1, 0);
      std::vector<Vec3f> work(pts);
      work.resize(leaves, Vec3f{inf, inf, inf});
      SerialBuild serial{work, r_min * r_min, r_max, want, leaves, {}, {}, {}};
      serial.build(0, leaves, 0, 0, {}, {-inf, -inf, -inf}, {inf, inf, inf});
      equal_trees(got, want, {serial.xs, serial.ys, serial.zs});
      CHECK_EQ(got.r_point, 0.01f);
    }
  }
}

// The lists are counted first: a limit that the tree would pass fails with TooManyPoints before the
// size hook runs (no list memory is allocated); a limit equal to the size builds.
void too_many_points_comes_before_any_list() {
  const std::vector<Vec3f> pts = random_points(3000, 0.5f);
  std::uint64_t seen = 0;
  CaptBuildOptions options;
  options.workers = 2;
  options.before_lists = [&](std::uint64_t entries) { seen = entries; };
  Capt tree;
  CHECK(!try_with_point_radius(pts, 0.0f, 0.2f, 0.0f, &tree, options));
  CHECK(seen == tree.afforded[0].size() && seen > 8 * pts.size());

  for (std::uint64_t limit : {seen - 1, std::uint64_t{1000}, std::uint64_t{8 * 3000 - 1}, std::uint64_t{0}}) {
    bool hooked = false;
    CaptBuildOptions tight;
    tight.max_entries = limit;
    tight.workers = 2;
    tight.before_lists = [&](std::uint64_t) { hooked = true; };
    Capt t;
    const auto failure = try_with_point_radius(pts, 0.0f, 0.2f, 0.0f, &t, tight);
    CHECK(failure && *failure == NewCaptError::TooManyPoints);
    CHECK(!hooked && t.afforded[0].size() == 0);
  }
  CaptBuildOptions exact;
  exact.max_entries = seen;
  Capt t;
  CHECK(!try_with_point_radius(pts, 0.0f, 0.2f, 0.0f, &t, exact));
  CHECK_EQ(t.starts.back(), static_cast<std::uint32_t>(seen));

  // Many copies of one point at the default range: every leaf would hold every copy. The count stops
  // once the limit is passed.
  const std::vector<Vec3f> same(20000, Vec3f{0.25f, 0.25f, 0.25f});
  CaptBuildOptions limited;
  limited.max_entries = 5'000'000;
  limited.workers = 2;
  Capt q;
  const auto failure = try_with_point_radius(same, 0.0f, 0.0f, 0.0f, &q, limited);
  CHECK(failure && *failure == NewCaptError::TooManyPoints);
  // A hook may stop the build (the Python layer does when a warning is turned into an error).
  CaptBuildOptions stopping;
  stopping.before_lists = [](std::uint64_t) { throw std::runtime_error("stopped"); };
  bool stopped = false;
  try {
    Capt s;
    try_with_point_radius(pts, 0.0f, 0.2f, 0.0f, &s, stopping);
  } catch (const std::runtime_error&) {
    stopped = true;
  }
  CHECK(stopped);
}

}  // namespace

int main() {
  counted_build_equals_the_serial_build();
  too_many_points_comes_before_any_list();
  eight_lanes_agree_with_single_queries();
  fewer_than_eight_lanes_is_an_internal_failure();
  cloud_against_cloud_matches_brute_force();
  member_tests_skip_the_prefilter();
  CHECK_MAIN_RETURN();
}
