// Placeholders of the point-cloud tests not written yet; each goes when its file defines it.
#include <utility>

#include "collision/pointcloud/pointcloud_tests.hpp"

namespace tarnwick::collision {

bool sphere_pointcloud_collides(const Sphere&, const Pointcloud&) { return false; }
bool sphere_pointcloud_collides_direct(const Sphere&, const Pointcloud&) { return false; }
bool capsule_pointcloud_collides(const Capsule&, const Pointcloud&) { return false; }
bool capsule_pointcloud_collides_direct(const Capsule&, const Pointcloud&) { return false; }
bool cuboid_pointcloud_collides(const Cuboid&, const Pointcloud&) { return false; }
bool cuboid_pointcloud_collides_direct(const Cuboid&, const Pointcloud&) { return false; }
bool cylinder_pointcloud_collides(const Cylinder&, const Pointcloud&) { return false; }
bool cylinder_pointcloud_collides_direct(const Cylinder&, const Pointcloud&) { return false; }
bool polytope_pointcloud_collides(const ConvexPolytope&, const Pointcloud&) { return false; }
bool polytope_pointcloud_collides_direct(const ConvexPolytope&, const Pointcloud&) { return false; }
bool polygon_pointcloud_collides(const ConvexPolygon&, const Pointcloud&) { return false; }
bool polygon_pointcloud_collides_direct(const ConvexPolygon&, const Pointcloud&) { return false; }
bool line_pointcloud_collides(const Line&, const Pointcloud&) { return false; }
bool line_pointcloud_collides_direct(const Line&, const Pointcloud&) { return false; }
bool ray_pointcloud_collides(const Ray&, const Pointcloud&) { return false; }
bool ray_pointcloud_collides_direct(const Ray&, const Pointcloud&) { return false; }
bool segment_pointcloud_collides(const LineSegment&, const Pointcloud&) { return false; }
bool segment_pointcloud_collides_direct(const LineSegment&, const Pointcloud&) { return false; }
bool plane_pointcloud_collides(const Plane&, const Pointcloud&) { return false; }
bool plane_pointcloud_collides_direct(const Plane&, const Pointcloud&) { return false; }
bool pointcloud_pointcloud_collides(const Pointcloud&, const Pointcloud&) { return false; }

}  // namespace tarnwick::collision
