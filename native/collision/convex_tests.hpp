// The pair tests in which a polytope or a polygon takes part, named in union order. A polytope test's
// plain form is its face-plane test alone; the `_prefiltered` form (a shape's own `collides`) first
// checks the polytope's box. Polygon tests carry their own bounding-sphere rejections in both forms.
#pragma once
#include "collision/convex.hpp"

namespace tarnwick::collision {

// ---- polytope ---------------------------------------------------------------------------------------------
#define TARNWICK_POLYTOPE_PAIR(NAME, A, B)                          \
  bool NAME##_collides(const A& a, const B& b);                     \
  bool NAME##_collides_prefiltered(const A& a, const B& b);
TARNWICK_POLYTOPE_PAIR(sphere_polytope, Sphere, ConvexPolytope)
TARNWICK_POLYTOPE_PAIR(capsule_polytope, Capsule, ConvexPolytope)
TARNWICK_POLYTOPE_PAIR(cuboid_polytope, Cuboid, ConvexPolytope)
TARNWICK_POLYTOPE_PAIR(cylinder_polytope, Cylinder, ConvexPolytope)
TARNWICK_POLYTOPE_PAIR(polytope_polytope, ConvexPolytope, ConvexPolytope)
TARNWICK_POLYTOPE_PAIR(polytope_line, ConvexPolytope, Line)
TARNWICK_POLYTOPE_PAIR(polytope_ray, ConvexPolytope, Ray)
TARNWICK_POLYTOPE_PAIR(polytope_segment, ConvexPolytope, LineSegment)
TARNWICK_POLYTOPE_PAIR(polytope_plane, ConvexPolytope, Plane)
#undef TARNWICK_POLYTOPE_PAIR

// ---- polygon ----------------------------------------------------------------------------------------------
bool sphere_polygon_collides(const Sphere& a, const ConvexPolygon& b);
bool capsule_polygon_collides(const Capsule& a, const ConvexPolygon& b);
bool cuboid_polygon_collides(const Cuboid& a, const ConvexPolygon& b);
bool cylinder_polygon_collides(const Cylinder& a, const ConvexPolygon& b);
bool polytope_polygon_collides(const ConvexPolytope& a, const ConvexPolygon& b);
bool polygon_polygon_collides(const ConvexPolygon& a, const ConvexPolygon& b);
bool polygon_line_collides(const ConvexPolygon& a, const Line& b);
bool polygon_ray_collides(const ConvexPolygon& a, const Ray& b);
bool polygon_segment_collides(const ConvexPolygon& a, const LineSegment& b);
bool polygon_plane_collides(const ConvexPolygon& a, const Plane& b);

// Squared distance of a point to the filled polygon (the point-cloud and sphere tests share it).
float polygon_point_dist_sq(const PolygonData& p, Vec3f q);

}  // namespace tarnwick::collision
