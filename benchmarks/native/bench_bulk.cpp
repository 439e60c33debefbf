// Nanoseconds of the native point-tree queries on the scene and arm spheres of benchmarks/bench_bulk.py,
// which writes them as raw float32 files and runs this program:
//   bench_bulk POINTS CENTERS RADII PER_CONFIG POINT_RADIUS R_MIN R_MAX
// (CENTERS: configurations x PER_CONFIG x 3; RADII: PER_CONFIG). Prints key=value lines: the single query
// per sphere, the eight-lane query per sphere (every sphere in groups of eight), and the eight-lane query
// per configuration (groups of eight, the rest one by one, stopping at the first hit), each the thread's
// CPU time, best of five runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "collision/pointcloud/bulk_spheres.hpp"
#include "collision/pointcloud/pointcloud.hpp"
#include "bench_timing.hpp"

using namespace tarnwick::collision;

namespace {

std::vector<float> read_floats(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::perror(path);
    std::exit(1);
  }
  std::vector<float> v;
  float buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, sizeof(float), 4096, f)) > 0) v.insert(v.end(), buf, buf + got);
  std::fclose(f);
  return v;
}

volatile std::size_t sink;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s POINTS CENTERS RADII PER_CONFIG POINT_RADIUS R_MIN R_MAX\n", argv[0]);
    return 2;
  }
  const std::vector<float> p = read_floats(argv[1]);
  const std::vector<float> c = read_floats(argv[2]);
  const std::vector<float> radii = read_floats(argv[3]);
  const std::size_t per = std::strtoul(argv[4], nullptr, 10);
  const float pr = std::strtof(argv[5], nullptr), r_min = std::strtof(argv[6], nullptr),
              r_max = std::strtof(argv[7], nullptr);

  std::vector<Vec3f> pts(p.size() / 3);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
  const Pointcloud cloud = make_pointcloud(pts, r_min, r_max, pr);
  const Capt& t = cloud->capt();

  const std::size_t n = c.size() / 3, configs = n / per;
  std::vector<float> x(n), y(n), z(n), r(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = c[3 * i], y[i] = c[3 * i + 1], z[i] = c[3 * i + 2], r[i] = radii[i % per];

  auto group = [&](std::size_t at) {
    float gx[8], gy[8], gz[8], gr[8];
    for (int l = 0; l < 8; ++l) gx[l] = x[at + l], gy[l] = y[at + l], gz[l] = z[at + l], gr[l] = r[at + l];
    return capt_collides8(t, gx, gy, gz, gr);
  };
  const double single = best_ns(5, [&] {
    std::size_t hits = 0;
    for (std::size_t i = 0; i < n; ++i) hits += capt_collides(t, Vec3f{x[i], y[i], z[i]}, r[i]);
    sink = hits;
  });
  const double eight = best_ns(5, [&] {
    std::size_t hits = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) hits += group(i);
    sink = hits;
  });
  const double any = best_ns(5, [&] {
    std::size_t hits = 0;
    for (std::size_t k = 0; k < configs; ++k) {
      const std::size_t begin = k * per, end = begin + per;
      std::size_t i = begin;
      bool hit = false;
      for (; !hit && i + 8 <= end; i += 8) hit = group(i);
      for (; !hit && i < end; ++i) hit = capt_collides(t, Vec3f{x[i], y[i], z[i]}, r[i]);
      hits += hit;
    }
    sink = hits;
  });
  const SphereBatch batch{x.data(), y.data(), z.data(), r.data()};
  std::vector<unsigned char> out(n);
  const double bulk_each = best_ns(5, [&] {
    cloud_collides_each(cloud, batch, 0, n, out.data());
    sink = out[n / 2];
  });
  const double bulk_any = best_ns(5, [&] {
    std::size_t hits = 0;
    for (std::size_t k = 0; k < configs; ++k) hits += cloud_collides_any(cloud, batch, k * per, (k + 1) * per);
    sink = hits;
  });
  std::printf("single_ns_per_sphere=%.2f\neight_lane_ns_per_sphere=%.2f\neight_lane_ns_per_config=%.1f\n"
              "bulk_each_ns_per_sphere=%.2f\nbulk_any_ns_per_config=%.1f\n",
              single / double(n), eight / double(n / 8 * 8), any / double(configs), bulk_each / double(n),
              bulk_any / double(configs));
  return 0;
}
