// Placeholders of the polygon construction and tests not written yet; each goes when its file defines it.
#include <utility>

#include "collision/convex_tests.hpp"

namespace tarnwick::collision {

// Each polygon test here answers false for any arguments, so no shape reports contact with a
// polygon.
bool sphere_polygon_collides(const Sphere&, const ConvexPolygon&) { return false; }
bool capsule_polygon_collides(const Capsule&, const ConvexPolygon&) { return false; }
bool cuboid_polygon_collides(const Cuboid&, const ConvexPolygon&) { return false; }
bool cylinder_polygon_collides(const Cylinder&, const ConvexPolygon&) { return false; }
bool polytope_polygon_collides(const ConvexPolytope&, const ConvexPolygon&) { return false; }
bool polygon_polygon_collides(const ConvexPolygon&, const ConvexPolygon&) { return false; }
bool polygon_line_collides(const ConvexPolygon&, const Line&) { return false; }
bool polygon_ray_collides(const ConvexPolygon&, const Ray&) { return false; }
bool polygon_segment_collides(const ConvexPolygon&, const LineSegment&) { return false; }
bool polygon_plane_collides(const ConvexPolygon&, const Plane&) { return false; }
// Every polygon and point give a squared distance of 0.
float polygon_point_dist_sq(const PolygonData&, Vec3f) { return 0.0f; }
// Ignores all three arguments and returns a polygon built from a value-initialized PolygonData.
ConvexPolygon make_polygon(Vec3f, Vec3f, std::vector<Vec2f>) { return ConvexPolygon(PolygonData{}); }
// Ignores all five arguments in the same way, so the vectors and vertices passed in leave no trace
// in the result.
ConvexPolygon make_polygon_with_axes(Vec3f, Vec3f, Vec3f, Vec3f, std::vector<Vec2f>) { return ConvexPolygon(PolygonData{}); }

}  // namespace tarnwick::collision
