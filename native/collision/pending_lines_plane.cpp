// Placeholders of the line and plane tests not written yet; each goes when its file defines it.
#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

// Each test here leaves both records unnamed and answers false, so the pair never reports contact,
// even when one shape lies inside the other.
bool sphere_line_collides(const Sphere& , const Line& ) { return false; }
bool sphere_ray_collides(const Sphere& , const Ray& ) { return false; }
bool sphere_segment_collides(const Sphere& , const LineSegment& ) { return false; }
// Returns false even for a sphere whose center lies deep inside the half-space.
bool sphere_plane_collides(const Sphere& , const Plane& ) { return false; }
bool capsule_line_collides(const Capsule& , const Line& ) { return false; }
bool capsule_ray_collides(const Capsule& , const Ray& ) { return false; }
bool capsule_segment_collides(const Capsule& , const LineSegment& ) { return false; }
bool capsule_plane_collides(const Capsule& , const Plane& ) { return false; }
bool cuboid_line_collides(const Cuboid& , const Line& ) { return false; }
bool cuboid_ray_collides(const Cuboid& , const Ray& ) { return false; }
bool cuboid_segment_collides(const Cuboid& , const LineSegment& ) { return false; }
bool cuboid_plane_collides(const Cuboid& , const Plane& ) { return false; }
bool cylinder_line_collides(const Cylinder& , const Line& ) { return false; }
bool cylinder_ray_collides(const Cylinder& , const Ray& ) { return false; }
bool cylinder_segment_collides(const Cylinder& , const LineSegment& ) { return false; }
bool cylinder_plane_collides(const Cylinder& , const Plane& ) { return false; }
// False for any direction, including a line that is not parallel to the plane.
bool line_plane_collides(const Line& , const Plane& ) { return false; }
bool ray_plane_collides(const Ray& , const Plane& ) { return false; }
bool segment_plane_collides(const LineSegment& , const Plane& ) { return false; }
// Two planes never report contact here, even two half-spaces that face the same way and overlap.
bool plane_plane_collides(const Plane& , const Plane& ) { return false; }

}  // namespace tarnwick::collision
