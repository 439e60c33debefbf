// Nanoseconds per native point-tree query (single sphere, and per sphere in the eight-lane query) on random
// clouds of 10,000 and 100,000 points with query radii inside the tree's range, and per full scan of a
// 100,000-sphere set in each wide form (forced through the test switch). No interpreter is involved; times
// are the thread's CPU time, best of several runs.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

#include "collision/collider/spheres_soa.hpp"
#include "collision/pointcloud/pointcloud.hpp"
#include "bench_timing.hpp"

using namespace tarnwick::collision;

namespace {

std::mt19937 rng(11);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// Points uniform in the unit cube; radii in [r_min, r_max - point radius] so the tree answers exactly.
void tree_rows(std::size_t n) {
  const float r_min = 0.005f, r_max = 0.02f, pr = 0.0f;
  std::vector<Vec3f> pts(n);
  for (Vec3f& p : pts) p = {uniform(0, 1), uniform(0, 1), uniform(0, 1)};

  const double t0 = cpu_ns();
  const Pointcloud cloud = make_pointcloud(pts, r_min, r_max, pr);
  const double build_ms = (cpu_ns() - t0) / 1e6;
  const Capt& t = cloud->capt();
  const double bytes = double(t.tests.size()) * 4 + double(t.aabbs.size()) * sizeof(Aabb) +
                       double(t.starts.size()) * 4 + double(t.afforded[0].size()) * 12;
  std::printf("%7zu points: build %.1f ms, tree %.1f bytes per point (%.1f entries per leaf), r_range (%g, %g)\n", n,
              build_ms, bytes / double(n), double(t.afforded[0].size()) / double(t.aabbs.size()), r_min, r_max);

  constexpr int kQueries = 1 << 20;
  std::vector<Vec3f> c(kQueries);
  std::vector<float> r(kQueries);
  for (int i = 0; i < kQueries; ++i) {
    c[i] = {uniform(0, 1), uniform(0, 1), uniform(0, 1)};
    r[i] = uniform(r_min, r_max - pr);
  }
  long hits = 0;
  const double single = best_ns(5, [&] {
    hits = 0;
    for (int i = 0; i < kQueries; ++i) hits += capt_collides(t, c[i], r[i]);
  });
  std::vector<float> cx(kQueries), cy(kQueries), cz(kQueries);
  for (int i = 0; i < kQueries; ++i) cx[i] = c[i].x, cy[i] = c[i].y, cz[i] = c[i].z;
  long hits8 = 0;
  const double eight = best_ns(5, [&] {
    hits8 = 0;
    for (int i = 0; i < kQueries; i += 8)
      hits8 += capt_collides8(t, *reinterpret_cast<const float(*)[8]>(&cx[i]), *reinterpret_cast<const float(*)[8]>(&cy[i]),
                              *reinterpret_cast<const float(*)[8]>(&cz[i]), *reinterpret_cast<const float(*)[8]>(&r[i]));
  });
  std::printf("         single-sphere query %6.2f ns (%.1f%% hit); eight-lane query %6.2f ns per sphere (%.1f%% of groups hit)\n",
              single / kQueries, 100.0 * hits / kQueries, eight / kQueries, 100.0 * hits8 / (kQueries / 8));
}

void scan_rows() {
  constexpr std::size_t kSpheres = 100000;
  std::vector<Sphere> spheres(kSpheres);
  for (Sphere& s : spheres) s = {{uniform(-100, 100), uniform(-100, 100), uniform(-100, 100)}, uniform(0.1f, 1.0f)};
  const SpheresSoA set = SpheresSoA::from_spheres(spheres);
  const Sphere miss{{500, 500, 500}, 1.0f};  // touches nothing: every block is scanned
  const struct {
    WideForm form;
    const char* name;
  } forms[] = {{WideForm::Scalar, "scalar"}, {WideForm::W8, "8-lane (AVX2)"}, {WideForm::W16, "16-lane (AVX-512F)"}};
  for (const auto& f : forms) {
    if (!force_wide_form(f.form)) {
      std::printf("any_collides_sphere over %zu spheres, %s: not offered by this processor\n", kSpheres, f.name);
      continue;
    }
    bool any = false;
    const double ns = best_ns(200, [&] { any |= set.any_collides_sphere(miss); });
    std::printf("any_collides_sphere over %zu spheres, %-19s %9.0f ns per scan, %.3f ns per sphere%s\n", kSpheres,
                f.name, ns, ns / kSpheres, any ? " (hit?)" : "");
  }
  force_wide_form(std::nullopt);
}

}  // namespace

int main() {
  tree_rows(10000);
  tree_rows(100000);
  scan_rows();
}
