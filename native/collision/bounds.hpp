// Bounding volumes of the primitive kinds: the world-axis box (aabb), the oriented box (obb) and the
// bounding sphere (broadphase). Boxes are Cuboid records.
#pragma once
#include "collision/shapes.hpp"

namespace tarnwick::collision {

Cuboid aabb(const Sphere& s);
Cuboid aabb(const Capsule& c);
Cuboid aabb(const Cylinder& c);
Cuboid aabb(const Cuboid& b);
Cuboid aabb(const LineSegment& s);

Cuboid obb(const Sphere& s);
Cuboid obb(const Capsule& c);
Cuboid obb(const Cylinder& c);
Cuboid obb(const Cuboid& b);
Cuboid obb(const LineSegment& s);

Sphere broadphase(const Sphere& s);
Sphere broadphase(const Capsule& c);
Sphere broadphase(const Cylinder& c);
Sphere broadphase(const Cuboid& b);
Sphere broadphase(const LineSegment& s);

// A box with unit axes, flagged axis-aligned.
Cuboid unit_axes_box(Vec3f center, Vec3f half_extents);
// The oriented box around direction D from `center`: axes (n, a1, a2) with n = D/|D| and a reference
// vector chosen away from n; `half` gives the half extents (along n first). Below the epsilon in length
// the box keeps unit axes and takes `degenerate_half`.
Cuboid oriented_box(Vec3f center, Vec3f dir, float half_along_extra, float side, Vec3f degenerate_half);

}  // namespace tarnwick::collision
