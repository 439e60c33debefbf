/*
 * Builds the run-level bounds of one sphere set in three steps: split its slots into finite
 * spheres and nonfinite ones, sort the finite ones by a 30-bit Morton code of their centres scaled
 * into the centres' box, then copy their spheres into arrays padded to whole runs and enclose each
 * run of kRun. spread3 serves the sorting step and enclose the last one.
 */
#include "collision/collider/block_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnwick::collision {

namespace {

bool finite(const Sphere& s) {
  return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) &&
         std::isfinite(s.radius);
}

// Spreads the low 10 bits of v to every third bit.
std::uint32_t spread3(std::uint32_t v) {
  // Bit i of the 10-bit value moves to bit 3i, so three spread axes can be ORed into one code: v =
  // 3 (bits 0 and 1) becomes 9 (bits 0 and 3).
  v &= 0x3ff;
  v = (v | (v << 16)) & 0x030000ff;
  v = (v | (v << 8)) & 0x0300f00f;
  v = (v | (v << 4)) & 0x030c30c3;
  v = (v | (v << 2)) & 0x09249249;
  return v;
}

// The smallest sphere-ish bound of a run: the middle of the centres' box, reaching every member surface,
// computed in double precision and widened for the rounding of the stored float values.
Sphere enclose(const std::vector<Sphere>& s, std::size_t first, std::size_t end) {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (std::size_t k = first; k < end; ++k)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::fmin(lo[a], s[k].center[a]);
      hi[a] = std::fmax(hi[a], s[k].center[a]);
    }
  const double c[3] = {(lo[0] + hi[0]) * 0.5, (lo[1] + hi[1]) * 0.5, (lo[2] + hi[2]) * 0.5};
  double reach = 0;
  for (std::size_t k = first; k < end; ++k) {
    const double dx = s[k].center.x - c[0], dy = s[k].center.y - c[1], dz = s[k].center.z - c[2];
    // A negative radius reaches |r| as well under the squared rule of the set.
    reach = std::fmax(reach, std::sqrt(dx * dx + dy * dy + dz * dz) + std::fabs(static_cast<double>(s[k].radius)));
  }
  const Vec3f centre{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  // Rounding the centre to float moves it by at most this L1 sum, which bounds the Euclidean move,
  // so adding it keeps every member inside; the relative and absolute slack cover the float
  // rounding of the radius.
  const double shift = std::fabs(c[0] - centre.x) + std::fabs(c[1] - centre.y) + std::fabs(c[2] - centre.z);
  return {centre, static_cast<float>((reach + shift) * (1.0 + 1e-5) + 1e-6)};
}

}  // namespace

BlockBounds BlockBounds::of(const SpheresSoA& set) {
  BlockBounds b;
  const std::size_t n = set.size();
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (std::size_t i = 0; i < n; ++i) {
    const Sphere s = set.slot(i);
    if (!finite(s)) {
      b.nonfinite.push_back(i);
      continue;
    }
    b.order.push_back(static_cast<std::uint32_t>(i));
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::fmin(lo[a], s.center[a]);
      hi[a] = std::fmax(hi[a], s.center[a]);
    }
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
  keyed.reserve(b.order.size());
  for (std::uint32_t i : b.order) {
    const Sphere s = set.slot(i);
    std::uint32_t code = 0;
    for (int a = 0; a < 3; ++a) {
      const double extent = hi[a] - lo[a];
      // Each axis maps onto 0..1023: with lo 0 and hi 10, a centre at 2.5 gives 255.75, stored as
      // 255; an axis on which all centres coincide maps to 0. Shifting by a puts x in bit 0, y in
      // bit 1 and z in bit 2 of each triple.
      const double t = extent > 0 ? (s.center[a] - lo[a]) / extent : 0.0;
      code |= spread3(static_cast<std::uint32_t>(std::clamp(t, 0.0, 1.0) * 1023.0)) << a;
    }
    keyed.emplace_back(code, i);
  }
  // Pairs compare by code and then by slot, so equal codes keep slot order.
  std::stable_sort(keyed.begin(), keyed.end());
  std::vector<Sphere> sorted;
  sorted.reserve(keyed.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    b.order[k] = keyed[k].second;
    sorted.push_back(set.slot(keyed[k].second));
  }
  const std::size_t padded = (sorted.size() + kRun - 1) / kRun * kRun;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Padding entries get centre 0 and a NaN radius, so no comparison with them is true; order is
  // padded the same way, with slot 0 in the unused entries.
  b.sx.assign(padded, 0.0f), b.sy.assign(padded, 0.0f), b.sz.assign(padded, 0.0f), b.sr.assign(padded, nan);
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    b.sx[k] = sorted[k].center.x, b.sy[k] = sorted[k].center.y, b.sz[k] = sorted[k].center.z;
    b.sr[k] = sorted[k].radius;
  }
  b.order.resize(padded, 0);
  for (std::size_t first = 0; first < sorted.size(); first += kRun) {
    // Each run encloses at most kRun sorted spheres; the last run may be short and its padding is
    // not enclosed.
    const Sphere s = enclose(sorted, first, std::min(first + kRun, sorted.size()));
    b.rx.push_back(s.center.x), b.ry.push_back(s.center.y), b.rz.push_back(s.center.z), b.rr.push_back(s.radius);
  }
  return b;
}

}  // namespace tarnwick::collision
