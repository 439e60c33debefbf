#include "collision/pointcloud/bulk_spheres.hpp"

#include <cmath>
#include <cstring>

#include "collision/any_shape.hpp"
#include "collision/transform.hpp"

namespace tarnwick::collision {

namespace {

// A group of eight spheres in the cloud's own coordinates (mapped as the single query maps them), widened
// for the filter; false when the group must be answered sphere by sphere.
bool widened_group(const PointcloudData& c, const SphereBatch& b, std::size_t at, float (&cx)[8], float (&cy)[8],
                   float (&cz)[8], float (&r)[8]) {
  const float r_point = c.capt().r_point;
  for (int l = 0; l < 8; ++l) {
    Sphere s = b.at(at + static_cast<std::size_t>(l));
    if (c.inverse_transform) s = transformed(s, *c.inverse_transform);
    const float reach = s.radius + r_point;
    if (!(std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) && s.radius >= 0.0f &&
          std::isfinite(reach)))
      return false;
    cx[l] = s.center.x, cy[l] = s.center.y, cz[l] = s.center.z;
    r[l] = s.radius + (reach * 0x1p-18f + 0x1p-70f);
  }
  return true;
}

// The filter needs a tree padded for eight lanes and a finite, non-negative point radius.
bool filter_applies(const PointcloudData& c) {
  const Capt& t = c.capt();
  return t.lanes_log2 >= 3 && std::isfinite(t.r_point) && t.r_point >= 0.0f;
}

// The group at `at` holds no colliding sphere, for certain.
bool group_misses(const PointcloudData& c, const SphereBatch& b, std::size_t at) {
  float cx[8], cy[8], cz[8], r[8];
  return widened_group(c, b, at, cx, cy, cz, r) && !capt_collides8(c.capt(), cx, cy, cz, r);
}

}  // namespace

void cloud_collides_each(const Pointcloud& cloud, const SphereBatch& b, std::size_t begin, std::size_t end,
                         unsigned char* out) {
  const PointcloudData& c = *cloud;
  std::size_t i = begin;
  if (filter_applies(c)) {
    for (; i + 8 <= end; i += 8) {
      if (group_misses(c, b, i)) {
        std::memset(out + i, 0, 8);
        continue;
      }
      for (std::size_t k = i; k < i + 8; ++k) out[k] = collides(b.at(k), cloud);
    }
  }
  for (; i < end; ++i) out[i] = collides(b.at(i), cloud);
}

bool cloud_collides_any(const Pointcloud& cloud, const SphereBatch& b, std::size_t begin, std::size_t end) {
  const PointcloudData& c = *cloud;
  std::size_t i = begin;
  if (filter_applies(c)) {
    for (; i + 8 <= end; i += 8) {
      if (group_misses(c, b, i)) continue;
      for (std::size_t k = i; k < i + 8; ++k)
        if (collides(b.at(k), cloud)) return true;
    }
  }
  for (; i < end; ++i)
    if (collides(b.at(i), cloud)) return true;
  return false;
}

}  // namespace tarnwick::collision
