// The pairwise collision tests of the primitive kinds, one function per unordered pair, named for the pair
// in union order (sphere, capsule, cuboid, cylinder, line, ray, segment, plane). All arithmetic is single
// precision on the stored record values; touching counts as colliding. Pairs with a cheap bounding-sphere
// rejection also have a `_prefiltered` form, which is what a shape's own `collides` runs; the plain form is
// for callers that have done their own broadphase.
#pragma once
#include "collision/shapes.hpp"

namespace tarnwick::collision {

// ---- shared geometry (sphere_capsule.cpp, cuboid.cpp, cylinder.cpp) ---------------------------------------

// Closest point of a capsule's (or cylinder's) axis segment to q.
Vec3f axis_closest_point(const AxisShape& s, Vec3f q);
// Squared distance between the segments p1a + s*da and p1b + t*db, s, t in [0, 1].
float segment_segment_dist_sq(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db);
// Whether the axis segments of two capsules or cylinders come within sqrt(reach_sq); the same answer in
// either order of the two records.
bool axis_segments_within(const AxisShape& a, const AxisShape& b, float reach_sq);
// Bounding sphere of a capsule or cylinder: (p1 + 0.5 dir, 0.5 L + radius).
Sphere axis_bounding_sphere(const AxisShape& s);
// Whether two spheres are disjoint by the prefilter rule: squared center distance above the squared sum.
bool spheres_disjoint(Vec3f c1, float r1, Vec3f c2, float r2);

// Box-local offset of a point (componentwise when the box is axis-aligned), and the squared distance of a
// point to a box; `contains` always projects.
float cuboid_point_dist_sq(const Cuboid& b, Vec3f p);
bool cuboid_contains_point(const Cuboid& b, Vec3f p);
float cuboid_bounding_radius(const Cuboid& b);
void cuboid_corners(const Cuboid& b, Vec3f (&out)[8]);
// The eight-candidate axis sampling of the capsule-cuboid test (steps 4 and 5), shared with cylinders.
bool axis_cuboid_candidates_hit(Vec3f p1, Vec3f dir, float radius, const Cuboid& b);
// The exact test the candidates stand in front of: whether the segment p1 + t dir, t in [0, 1], comes
// within radius of the box, by the minimum of its convex piecewise-quadratic squared distance.
bool axis_cuboid_within(Vec3f p1, Vec3f dir, float radius, const Cuboid& b);

// Point-cylinder quantities: t, perp^2 and the axial overshoot a^2.
struct CylinderPoint {
  float t, perp_sq, axial_sq;
};
CylinderPoint cylinder_point(const AxisShape& c, Vec3f q);
float cylinder_point_dist_sq(const Cylinder& c, Vec3f q);
bool cylinder_contains_point(const Cylinder& c, Vec3f q);

// ---- pair tests ------------------------------------------------------------------------------------------

bool sphere_sphere_collides(const Sphere& a, const Sphere& b);
bool sphere_capsule_collides(const Sphere& a, const Capsule& b);
bool sphere_cuboid_collides(const Sphere& a, const Cuboid& b);
bool sphere_cylinder_collides(const Sphere& a, const Cylinder& b);
bool sphere_line_collides(const Sphere& a, const Line& b);
bool sphere_ray_collides(const Sphere& a, const Ray& b);
bool sphere_segment_collides(const Sphere& a, const LineSegment& b);
bool sphere_plane_collides(const Sphere& a, const Plane& b);

bool capsule_capsule_collides(const Capsule& a, const Capsule& b);
bool capsule_capsule_collides_prefiltered(const Capsule& a, const Capsule& b);
bool capsule_cuboid_collides(const Capsule& a, const Cuboid& b);
bool capsule_cuboid_collides_prefiltered(const Capsule& a, const Cuboid& b);
bool capsule_cylinder_collides(const Capsule& a, const Cylinder& b);
bool capsule_cylinder_collides_prefiltered(const Capsule& a, const Cylinder& b);
bool capsule_line_collides(const Capsule& a, const Line& b);
bool capsule_ray_collides(const Capsule& a, const Ray& b);
bool capsule_segment_collides(const Capsule& a, const LineSegment& b);
bool capsule_plane_collides(const Capsule& a, const Plane& b);

bool cuboid_cuboid_collides(const Cuboid& a, const Cuboid& b);
bool cuboid_cuboid_collides_prefiltered(const Cuboid& a, const Cuboid& b);
bool cuboid_cylinder_collides(const Cuboid& a, const Cylinder& b);
bool cuboid_cylinder_collides_prefiltered(const Cuboid& a, const Cylinder& b);
bool cuboid_line_collides(const Cuboid& a, const Line& b);
bool cuboid_ray_collides(const Cuboid& a, const Ray& b);
bool cuboid_segment_collides(const Cuboid& a, const LineSegment& b);
bool cuboid_plane_collides(const Cuboid& a, const Plane& b);

bool cylinder_cylinder_collides(const Cylinder& a, const Cylinder& b);
bool cylinder_cylinder_collides_prefiltered(const Cylinder& a, const Cylinder& b);
bool cylinder_line_collides(const Cylinder& a, const Line& b);
bool cylinder_ray_collides(const Cylinder& a, const Ray& b);
bool cylinder_segment_collides(const Cylinder& a, const LineSegment& b);
bool cylinder_plane_collides(const Cylinder& a, const Plane& b);

// Lines, rays and segments never collide with each other.
template <class A, class B>
bool line_like_pair_collides(const A&, const B&) {
  return false;
}
bool line_plane_collides(const Line& a, const Plane& b);
bool ray_plane_collides(const Ray& a, const Plane& b);
bool segment_plane_collides(const LineSegment& a, const Plane& b);
bool plane_plane_collides(const Plane& a, const Plane& b);

}  // namespace tarnwick::collision
