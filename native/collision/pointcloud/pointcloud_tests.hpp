// Every shape kind against a point cloud. The `_direct` form is what `collides` runs (the shape mapped into
// the cloud's own coordinates, the tree used as a prefilter where the kind has one); the plain form is the
// per-cloud member test of a collider (the shape mapped the same way, brute-force scan without the tree
// prefilter; spheres still go through the tree). Two clouds are tested point against tree.
#pragma once
#include "collision/convex.hpp"
#include "collision/pointcloud/pointcloud.hpp"

namespace tarnwick::collision {

#define TARNWICK_CLOUD_PAIR(NAME, A)                                   \
  bool NAME##_pointcloud_collides(const A& a, const Pointcloud& b);    \
  bool NAME##_pointcloud_collides_direct(const A& a, const Pointcloud& b);
TARNWICK_CLOUD_PAIR(sphere, Sphere)
TARNWICK_CLOUD_PAIR(capsule, Capsule)
TARNWICK_CLOUD_PAIR(cuboid, Cuboid)
TARNWICK_CLOUD_PAIR(cylinder, Cylinder)
TARNWICK_CLOUD_PAIR(polytope, ConvexPolytope)
TARNWICK_CLOUD_PAIR(polygon, ConvexPolygon)
TARNWICK_CLOUD_PAIR(line, Line)
TARNWICK_CLOUD_PAIR(ray, Ray)
TARNWICK_CLOUD_PAIR(segment, LineSegment)
TARNWICK_CLOUD_PAIR(plane, Plane)
#undef TARNWICK_CLOUD_PAIR
// Point against tree, the cloud with fewer points supplying them (the second on a tie). There is no
// direct form: a cloud's own `collides` refuses another cloud before any test runs.
bool pointcloud_pointcloud_collides(const Pointcloud& a, const Pointcloud& b);

}  // namespace tarnwick::collision
