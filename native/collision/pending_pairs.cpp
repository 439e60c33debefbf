// Placeholders of the pair tests not written yet; each is removed from here when its file defines it.
#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

// Every box and point give a squared distance of 0, the value a point on or inside the box would
// get.
float cuboid_point_dist_sq(const Cuboid& , Vec3f ) { return 0.0f; }
// False for every point, so no point, not even the box center, is found inside.
bool cuboid_contains_point(const Cuboid& , Vec3f ) { return false; }
// Every box gets a bounding radius of 0, whatever its half extents.
float cuboid_bounding_radius(const Cuboid& ) { return 0.0f; }
// Leaves the caller's eight-entry array as it was.
void cuboid_corners(const Cuboid& , Vec3f (&)[8]) {  }
// False for every start, direction and radius, so no sampled candidate ever counts as a hit
// against the box.
bool axis_cuboid_candidates_hit(Vec3f , Vec3f , float , const Cuboid& ) { return false; }
// Value-initialized, so t, perp_sq and axial_sq are all 0.
CylinderPoint cylinder_point(const AxisShape& , Vec3f ) { return {}; }
float cylinder_point_dist_sq(const Cylinder& , Vec3f ) { return 0.0f; }
bool cylinder_contains_point(const Cylinder& , Vec3f ) { return false; }
// Every sphere and box answer false, including a sphere centred inside the box.
bool sphere_cuboid_collides(const Sphere& , const Cuboid& ) { return false; }
bool sphere_cylinder_collides(const Sphere& , const Cylinder& ) { return false; }
bool sphere_line_collides(const Sphere& , const Line& ) { return false; }
bool sphere_ray_collides(const Sphere& , const Ray& ) { return false; }
bool sphere_segment_collides(const Sphere& , const LineSegment& ) { return false; }
bool sphere_plane_collides(const Sphere& , const Plane& ) { return false; }
bool capsule_cuboid_collides(const Capsule& , const Cuboid& ) { return false; }
// The prefiltered form skips the bounding-sphere check and answers false, the same as the plain
// form beside it.
bool capsule_cuboid_collides_prefiltered(const Capsule& , const Cuboid& ) { return false; }
bool capsule_cylinder_collides(const Capsule& , const Cylinder& ) { return false; }
bool capsule_cylinder_collides_prefiltered(const Capsule& , const Cylinder& ) { return false; }
bool capsule_line_collides(const Capsule& , const Line& ) { return false; }
bool capsule_ray_collides(const Capsule& , const Ray& ) { return false; }
bool capsule_segment_collides(const Capsule& , const LineSegment& ) { return false; }
bool capsule_plane_collides(const Capsule& , const Plane& ) { return false; }
// False for every pair of boxes, even two identical ones, so touching never counts here.
bool cuboid_cuboid_collides(const Cuboid& , const Cuboid& ) { return false; }
bool cuboid_cuboid_collides_prefiltered(const Cuboid& , const Cuboid& ) { return false; }
bool cuboid_cylinder_collides(const Cuboid& , const Cylinder& ) { return false; }
bool cuboid_cylinder_collides_prefiltered(const Cuboid& , const Cylinder& ) { return false; }
bool cuboid_line_collides(const Cuboid& , const Line& ) { return false; }
bool cuboid_ray_collides(const Cuboid& , const Ray& ) { return false; }
bool cuboid_segment_collides(const Cuboid& , const LineSegment& ) { return false; }
bool cuboid_plane_collides(const Cuboid& , const Plane& ) { return false; }
bool cylinder_cylinder_collides(const Cylinder& , const Cylinder& ) { return false; }
bool cylinder_cylinder_collides_prefiltered(const Cylinder& , const Cylinder& ) { return false; }
bool cylinder_line_collides(const Cylinder& , const Line& ) { return false; }
bool cylinder_ray_collides(const Cylinder& , const Ray& ) { return false; }
bool cylinder_segment_collides(const Cylinder& , const LineSegment& ) { return false; }
bool cylinder_plane_collides(const Cylinder& , const Plane& ) { return false; }
// A line answers false against every plane, whatever its origin or direction.
bool line_plane_collides(const Line& , const Plane& ) { return false; }
bool ray_plane_collides(const Ray& , const Plane& ) { return false; }
bool segment_plane_collides(const LineSegment& , const Plane& ) { return false; }
// False for every pair of planes, including a plane paired with itself.
bool plane_plane_collides(const Plane& , const Plane& ) { return false; }

}  // namespace tarnwick::collision
