// Placeholders of the cuboid and cylinder tests not written yet; each goes when its file defines it.
#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

// Gives a squared distance of 0 for every box and point, wherever they are, so any test that
// compares it with a non-negative squared radius finds contact.
float cuboid_point_dist_sq(const Cuboid& , Vec3f ) { return 0.0f; }
bool cuboid_contains_point(const Cuboid& , Vec3f ) { return false; }
float cuboid_bounding_radius(const Cuboid& ) { return 0.0f; }
// Writes nothing, so the eight entries of the caller's array keep whatever they held before the
// call.
void cuboid_corners(const Cuboid& , Vec3f (&)[8]) {  }
bool axis_cuboid_candidates_hit(Vec3f , Vec3f , float , const Cuboid& ) { return false; }
// The empty braces value-initialize the result, so t, perp_sq and axial_sq all come back as 0.
CylinderPoint cylinder_point(const AxisShape& , Vec3f ) { return {}; }
float cylinder_point_dist_sq(const Cylinder& , Vec3f ) { return 0.0f; }
bool cylinder_contains_point(const Cylinder& , Vec3f ) { return false; }
bool sphere_cuboid_collides(const Sphere& , const Cuboid& ) { return false; }
bool sphere_cylinder_collides(const Sphere& , const Cylinder& ) { return false; }
bool capsule_cuboid_collides(const Capsule& , const Cuboid& ) { return false; }
// Answers false at once, with no bounding-sphere rejection, so it agrees with the plain form
// beside it for every capsule and box.
bool capsule_cuboid_collides_prefiltered(const Capsule& , const Cuboid& ) { return false; }
bool capsule_cylinder_collides(const Capsule& , const Cylinder& ) { return false; }
bool capsule_cylinder_collides_prefiltered(const Capsule& , const Cylinder& ) { return false; }
bool cuboid_cuboid_collides(const Cuboid& , const Cuboid& ) { return false; }
bool cuboid_cuboid_collides_prefiltered(const Cuboid& , const Cuboid& ) { return false; }
bool cuboid_cylinder_collides(const Cuboid& , const Cylinder& ) { return false; }
bool cuboid_cylinder_collides_prefiltered(const Cuboid& , const Cylinder& ) { return false; }
bool cylinder_cylinder_collides(const Cylinder& , const Cylinder& ) { return false; }
bool cylinder_cylinder_collides_prefiltered(const Cylinder& , const Cylinder& ) { return false; }

}  // namespace tarnwick::collision
