// Shapes covering the volume a shape sweeps while it moves along a straight translation t, so that a moving
// obstacle can be tested with the ordinary pair tests. A translation along the shape's own direction (or a
// zero one) keeps a single shape of the same kind, longer or moved; otherwise the sweep is covered by a few
// pieces: capsules for the paths of rounded edges and ends, a polytope or a flat polygon for the rest.
#pragma once
#include <vector>

#include "collision/any_shape.hpp"

namespace tarnwick::collision {

// a and t count as parallel when |a x t|^2 is below 1e-10; a zero translation is parallel to everything.
bool stretch_parallel(Vec3f a, Vec3f t);

std::vector<AnyShape> stretch(const Sphere& s, Vec3f t);
std::vector<AnyShape> stretch(const Capsule& c, Vec3f t);
// The edge and end pieces of a cylinder's sweep are capsules: the sweep is covered with rounded edges.
std::vector<AnyShape> stretch(const Cylinder& c, Vec3f t);
std::vector<AnyShape> stretch(const Cuboid& b, Vec3f t);
std::vector<AnyShape> stretch(const Line& l, Vec3f t);
std::vector<AnyShape> stretch(const Ray& r, Vec3f t);
std::vector<AnyShape> stretch(const LineSegment& s, Vec3f t);
std::vector<AnyShape> stretch(const Plane& p, Vec3f t);
std::vector<AnyShape> stretch(const ConvexPolytope& p, Vec3f t);
// Defined with the polygons: a prism polytope, or a polygon when t lies in the polygon's plane.
std::vector<AnyShape> stretch(const ConvexPolygon& p, Vec3f t);

}  // namespace tarnwick::collision
