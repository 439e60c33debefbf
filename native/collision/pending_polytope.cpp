// Placeholders of the polytope construction and tests not written yet; each goes when its file defines it.
#include <utility>

#include "collision/convex_tests.hpp"

namespace tarnwick::collision {

// Each polytope test here answers false for any arguments, and the prefiltered forms do no
// bounding check before answering.
bool sphere_polytope_collides(const Sphere&, const ConvexPolytope&) { return false; }
bool sphere_polytope_collides_prefiltered(const Sphere&, const ConvexPolytope&) { return false; }
bool capsule_polytope_collides(const Capsule&, const ConvexPolytope&) { return false; }
bool capsule_polytope_collides_prefiltered(const Capsule&, const ConvexPolytope&) { return false; }
bool cuboid_polytope_collides(const Cuboid&, const ConvexPolytope&) { return false; }
bool cuboid_polytope_collides_prefiltered(const Cuboid&, const ConvexPolytope&) { return false; }
bool cylinder_polytope_collides(const Cylinder&, const ConvexPolytope&) { return false; }
bool cylinder_polytope_collides_prefiltered(const Cylinder&, const ConvexPolytope&) { return false; }
bool polytope_polytope_collides(const ConvexPolytope&, const ConvexPolytope&) { return false; }
// Two polytopes never report contact, even when the same polytope is passed twice.
bool polytope_polytope_collides_prefiltered(const ConvexPolytope&, const ConvexPolytope&) { return false; }
bool polytope_line_collides(const ConvexPolytope&, const Line&) { return false; }
bool polytope_line_collides_prefiltered(const ConvexPolytope&, const Line&) { return false; }
bool polytope_ray_collides(const ConvexPolytope&, const Ray&) { return false; }
bool polytope_ray_collides_prefiltered(const ConvexPolytope&, const Ray&) { return false; }
bool polytope_segment_collides(const ConvexPolytope&, const LineSegment&) { return false; }
bool polytope_segment_collides_prefiltered(const ConvexPolytope&, const LineSegment&) { return false; }
// A polytope answers false against every plane, however far it reaches into the half-space.
bool polytope_plane_collides(const ConvexPolytope&, const Plane&) { return false; }
bool polytope_plane_collides_prefiltered(const ConvexPolytope&, const Plane&) { return false; }
// The planes and vertices are taken by value and moved, not copied, into the PolytopeData, and its
// third member is value-initialized with the empty braces.
ConvexPolytope make_polytope(std::vector<Plane> planes, std::vector<Vec3f> vertices) { return ConvexPolytope(PolytopeData{std::move(planes), std::move(vertices), {}}); }
// Builds the data the same way as make_polytope, but the third member is a copy of the given obb,
// stored as passed beside the planes and vertices.
ConvexPolytope make_polytope_with_obb(std::vector<Plane> planes, std::vector<Vec3f> vertices, const Cuboid& obb) { return ConvexPolytope(PolytopeData{std::move(planes), std::move(vertices), obb}); }

}  // namespace tarnwick::collision
