// Many spheres against one point cloud, answered exactly as one sphere at a time would be.
//
// The eight-lane tree query rejects a lane by the box of its sphere against the leaf's box, where the
// single query rejects by the clamped distance; at an exact contact the two can round differently. So the
// eight-lane query serves as a filter run with every radius widened by a relative 2^-18 (plus 2^-70): a
// sphere the single query accepts then always passes the wider box test and the wider scan, so a group the
// filter rejects holds no colliding sphere, and a group it accepts is answered sphere by sphere by the
// single query itself. Groups holding a negative or non-finite radius or centre, where the box test is no
// filter at all, go sphere by sphere.
#pragma once
#include <cstddef>

#include "collision/pointcloud/pointcloud.hpp"

namespace tarnwick::collision {

// Spheres as four component arrays.
struct SphereBatch {
  const float* x;
  const float* y;
  const float* z;
  const float* r;
  Sphere at(std::size_t i) const { return Sphere{Vec3f{x[i], y[i], z[i]}, r[i]}; }
};

// out[i] = whether sphere i of [begin, end) collides with the cloud (the direct sphere test).
void cloud_collides_each(const Pointcloud& cloud, const SphereBatch& b, std::size_t begin, std::size_t end,
                         unsigned char* out);
// Some sphere of [begin, end) collides with the cloud.
bool cloud_collides_any(const Pointcloud& cloud, const SphereBatch& b, std::size_t begin, std::size_t end);

}  // namespace tarnwick::collision
