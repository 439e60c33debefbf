// Many spheres against one cloud: every answer of the bulk path is the single sphere query's, for random
// groups near the points, moved clouds, the exact contact where the eight-lane box test and the single
// query's clamped distance round apart, and negative, NaN and infinite values.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "check.hpp"
#include "collision/any_shape.hpp"
#include "collision/pointcloud/bulk_spheres.hpp"

using namespace tarnwick::collision;
using tarnwick::vm::Vec3f;

namespace {

std::mt19937 rng(23);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

struct Spheres {
  std::vector<float> x, y, z, r;
  void add(Vec3f c, float radius) { x.push_back(c.x), y.push_back(c.y), z.push_back(c.z), r.push_back(radius); }
  SphereBatch batch() const { return {x.data(), y.data(), z.data(), r.data()}; }
  std::size_t size() const { return x.size(); }
};

// Each answer, and `any` over every range, equal the single queries.
void check_against_single(const Pointcloud& cloud, const Spheres& s) {
  const SphereBatch b = s.batch();
  std::vector<unsigned char> out(s.size());
  cloud_collides_each(cloud, b, 0, s.size(), out.data());
  std::vector<bool> single(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    single[i] = collides(b.at(i), cloud);
    CHECK_EQ(out[i] != 0, static_cast<bool>(single[i]));
  }
  for (std::size_t begin = 0; begin < s.size(); begin += 5) {
    const std::size_t end = std::min(s.size(), begin + 19);
    bool any = false;
    for (std::size_t i = begin; i < end; ++i) any = any || single[i];
    CHECK_EQ(cloud_collides_any(cloud, b, begin, end), any);
  }
}

void random_groups_agree() {
  std::vector<Vec3f> pts(500);
  for (Vec3f& p : pts) p = {uniform(-1, 1), uniform(-1, 1), uniform(-0.1f, 0.1f)};
  const Pointcloud flat = make_pointcloud(pts, 0.0f, 0.3f, 0.01f);
  const Pointcloud moved = transformed(flat, Affine3f{mat3_from_quat(Quatf{0.1f, 0.2f, 0.3f, 0.9f}), {0.5f, 0, 0}});
  const Pointcloud narrow = make_pointcloud(pts, 0.0f, 0.0f, 0.01f);  // queries beyond r_range
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float special[] = {nan, inf, -inf, 0.0f, -0.0f, -0.2f, 3e38f, 1e-45f};
  int hits = 0;
  for (const Pointcloud* cloud : {&flat, &moved, &narrow}) {
    Spheres s;
    for (int i = 0; i < 4000; ++i) {
      Vec3f c{uniform(-1.2f, 1.2f), uniform(-1.2f, 1.2f), uniform(-0.3f, 0.3f)};
      float r = uniform(0.0f, 0.2f);
      if (i % 13 == 0) r = special[i / 13 % 8];
      if (i % 17 == 0) c.y = special[i / 17 % 8];
      s.add(c, r);
    }
    check_against_single(*cloud, s);
    for (std::size_t i = 0; i < s.size(); ++i) hits += collides(s.batch().at(i), *cloud);
  }
  CHECK(hits > 1000);
}

// The point sits at x = 1, the centre 2^-30 to its left, radius 1: the sphere's box misses the leaf box
// while the rounded squared distance equals the squared radius, so the single query answers true.
void exact_contact_is_decided_per_sphere() {
  const Pointcloud cloud = make_pointcloud(std::vector<Vec3f>{{1.0f, 0.0f, 0.0f}}, 0.0f, 2.0f, 0.0f);
  Spheres s;
  for (int i = 0; i < 8; ++i) s.add({-0x1p-30f, 0.0f, 0.0f}, 1.0f);
  CHECK(collides(s.batch().at(0), cloud));
  CHECK(cloud_collides_any(cloud, s.batch(), 0, 8));
  check_against_single(cloud, s);
}

}  // namespace

int main() {
  random_groups_agree();
  exact_contact_is_decided_per_sphere();
  CHECK_MAIN_RETURN();
}
