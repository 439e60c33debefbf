// The convex shape records: polytopes (face planes, vertices and an enclosing box) and flat polygons
// (a plane frame with 2-D corners and the cached 3-D corners and edge data the tests read).
#pragma once
#include <vector>

#include "collision/shapes.hpp"
#include "collision/shared_record.hpp"

namespace tarnwick::collision {

using vm::Vec2f;

struct PolytopeData {
  std::vector<Plane> planes;    // the solid is the intersection of normal.x <= d
  std::vector<Vec3f> vertices;  // any order
  Cuboid obb;                   // encloses every vertex
};
struct ConvexPolytope : Shared<PolytopeData> {
  using Shared::Shared;
};

struct PolygonData {
  Vec3f center;
  Vec3f normal;
  Vec3f u_axis;
  Vec3f v_axis;
  std::vector<Vec2f> vertices_2d;      // counter-clockwise
  std::vector<Vec3f> vertices_3d;      // center + x u + y v, same order
  std::vector<Vec2f> edge_normals_2d;  // outward unit normal of edge i (corner i to i + 1, closing edge last)
  std::vector<float> edge_offsets_2d;  // edge normal . corner i
  float bounding_radius;               // largest 2-D corner distance from the origin of the plane frame
};
struct ConvexPolygon : Shared<PolygonData> {
  using Shared::Shared;
};

// Builds a polytope and its box from the vertices' principal axes.
ConvexPolytope make_polytope(std::vector<Plane> planes, std::vector<Vec3f> vertices);
ConvexPolytope make_polytope_with_obb(std::vector<Plane> planes, std::vector<Vec3f> vertices, const Cuboid& obb);
// Builds a polygon with in-plane axes derived from the normal.
ConvexPolygon make_polygon(Vec3f center, Vec3f normal, std::vector<Vec2f> vertices_2d);
// Builds a polygon with the given axes: corners put counter-clockwise, then the cached data derived.
ConvexPolygon make_polygon_with_axes(Vec3f center, Vec3f normal, Vec3f u_axis, Vec3f v_axis,
                                     std::vector<Vec2f> vertices_2d);

}  // namespace tarnwick::collision
