// A second level above a collider's per-kind sphere sets: the live spheres in a spatial order (along a
// Morton curve of their centres) cut into runs of 16, each run with a sphere around its members. A query
// against a large kind then visits only the runs near it instead of scanning every member sphere. The run
// spheres only decide what is skipped, with a safety margin; the member spheres still decide what is
// tested, by the same rule as the sphere-set scan, so answers do not change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/collider/spheres_soa.hpp"

namespace tarnwick::collision {

// Whether two spheres overlap by the sphere-set rule: |c - c_i|^2 <= (r + r_i)^2, summed dz^2 + (dy^2 + dx^2).
inline bool set_sphere_overlaps(const Sphere& member, const Sphere& q) {
  const float dx = q.center.x - member.center.x, dy = q.center.y - member.center.y,
              dz = q.center.z - member.center.z, s = member.radius + q.radius;
  return dz * dz + (dy * dy + dx * dx) <= s * s;
}

struct BlockBounds {
  static constexpr std::size_t kRun = 16;
  std::vector<std::uint32_t> order;    // finite live slots in spatial order
  // Their spheres in the same order, as four arrays padded to whole runs (padding radius NaN never overlaps).
  std::vector<float> sx, sy, sz, sr;
  std::vector<float> rx, ry, rz, rr;   // one enclosing sphere per run of kRun entries of `order`
  std::vector<std::size_t> nonfinite;  // live slots whose sphere has a NaN or infinite component

  static BlockBounds of(const SpheresSoA& set);
  std::size_t run_count() const { return rx.size(); }
};

// Flags of the kRun members of a run whose sphere overlaps the query by the set rule.
inline unsigned members_overlap(const BlockBounds& b, std::size_t first, const Sphere& q) {
  unsigned mask = 0;
  const float qx = q.center.x, qy = q.center.y, qz = q.center.z, qr = q.radius;
  for (std::size_t k = 0; k < BlockBounds::kRun; ++k) {
    const float dx = qx - b.sx[first + k], dy = qy - b.sy[first + k], dz = qz - b.sz[first + k],
                s = b.sr[first + k] + qr;
    mask |= static_cast<unsigned>(dz * dz + (dy * dy + dx * dx) <= s * s) << k;
  }
  return mask;
}

// Visits the members of a set against a query sphere: with `skip_far`, only members whose sphere overlaps
// the query's; otherwise every member, but only when at least one member sphere overlaps (the kind-level
// rule). `test(i)` returns true to stop. Members whose sphere is not finite never count as overlapping and
// are tested only when the kind overlaps.
template <class Test>
bool visit_overlapping(const SpheresSoA& set, const BlockBounds& b, const Sphere& q, bool skip_far, Test&& test) {
  bool overlap = false;
  const std::size_t runs = b.run_count();
  unsigned char near[4096];
  for (std::size_t base = 0; base < runs && !(overlap && !skip_far); base += sizeof near) {
    const std::size_t count = runs - base < sizeof near ? runs - base : sizeof near;
    {
      // which runs of [base, base + count) may reach the query (a margin covers this test's rounding)
      const float qx = q.center.x, qy = q.center.y, qz = q.center.z, qr = q.radius < 0 ? -q.radius : q.radius;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = base + i;
        const float dx = qx - b.rx[r], dy = qy - b.ry[r], dz = qz - b.rz[r], reach = b.rr[r] + qr;
        near[i] = !(dx * dx + dy * dy + dz * dz > reach * reach * 1.0001f + 1e-6f);
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!near[i]) continue;
      unsigned mask = members_overlap(b, (base + i) * BlockBounds::kRun, q);
      if (!mask) continue;
      overlap = true;
      if (!skip_far) break;
      while (mask) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        mask &= mask - 1;
        if (test(b.order[(base + i) * BlockBounds::kRun + k])) return true;
      }
    }
  }
  if (!overlap) return false;
  if (!skip_far) {
    for (std::size_t i = 0; i < set.size(); ++i)
      if (test(i)) return true;
    return false;
  }
  for (std::size_t i : b.nonfinite)
    if (test(i)) return true;
  return false;
}

}  // namespace tarnwick::collision
