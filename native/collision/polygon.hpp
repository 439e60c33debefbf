// Flat convex polygons beyond their record: moves and bounds, the distances the pair tests share, the 2-D
// hull and the sweep along a translation.
#pragma once
#include <variant>
#include <vector>

#include "collision/convex.hpp"

namespace tarnwick::collision {

// Moves: the 3-D data (centre, corners, normal and axes) follows the map; the 2-D corners, edges and radius
// stay. Scaling multiplies the 2-D corners about the centre and re-derives the cached data.
ConvexPolygon translated(const ConvexPolygon& p, Vec3f offset);
ConvexPolygon scaled(const ConvexPolygon& p, float factor);
ConvexPolygon rotated(const ConvexPolygon& p, const Mat3f& m);
ConvexPolygon rotated(const ConvexPolygon& p, const Quatf& q);
ConvexPolygon transformed(const ConvexPolygon& p, const Affine3f& a);

Cuboid aabb(const ConvexPolygon& p);
Cuboid obb(const ConvexPolygon& p);
Sphere broadphase(const ConvexPolygon& p);

// Whether the squared distance of the segment start + s dir, s in [0, 1], to the filled polygon is at most
// limit_sq. The distance is the least of: 0 where the segment crosses the plane inside every edge, the point
// distances of both ends, and the closest approach to each 3-D edge.
bool polygon_segment_within(const PolygonData& p, Vec3f start, Vec3f dir, float limit_sq);
// The same for the line o + t v, t in [t_lo, t_hi]: point distances only at finite ends, the plane crossing
// only within the range, and the edge approaches with t clamped to the range.
bool polygon_line_within(const PolygonData& p, Vec3f o, Vec3f v, float t_lo, float t_hi, float limit_sq);

// Counter-clockwise hull by the monotone chain, starting at the smallest point, without collinear or
// near-duplicate points. Throws InternalError when a coordinate is NaN (it has no place in the order).
std::vector<Vec2f> convex_hull_2d(std::vector<Vec2f> points);

// The volume a polygon sweeps along t: a prism when t leaves the plane, else the in-plane hull of the
// polygon and its translate.
std::variant<ConvexPolytope, ConvexPolygon> sweep(const ConvexPolygon& p, Vec3f t);

}  // namespace tarnwick::collision
