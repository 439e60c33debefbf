// Operations on convex polytopes: the enclosing box of a vertex set, moved and scaled copies, bounding
// volumes, the sweep along a translation and the pickle state. The pair tests are in convex_tests.hpp.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collision/convex.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::collision {

// The box of a vertex set along the principal axes of its covariance (identity axes and a point at the
// origin for no vertices). Any orthonormal frame gives a box that encloses the vertices; the frame only
// decides how tight it is.
Cuboid principal_axes_box(const std::vector<Vec3f>& vertices);

// Every move is one affine map: normals by the linear part, offsets shifted by the new normal dotted with
// the translation, vertices and the box centre mapped as points, box axes as directions.
ConvexPolytope translated(const ConvexPolytope& p, Vec3f offset);
ConvexPolytope rotated(const ConvexPolytope& p, const Mat3f& m);
ConvexPolytope rotated(const ConvexPolytope& p, const Quatf& q);
ConvexPolytope transformed(const ConvexPolytope& p, const Affine3f& a);
// Scales about the origin: offsets, vertices, box centre and half extents; normals and box axes stay.
ConvexPolytope scaled(const ConvexPolytope& p, float f);

Cuboid obb(const ConvexPolytope& p);
Cuboid aabb(const ConvexPolytope& p);
Sphere broadphase(const ConvexPolytope& p);

// The Minkowski sum with the segment from the origin to t: every vertex and its translate, the faces
// pushed forward along t, and the side faces that the sweep of the silhouette edges adds.
ConvexPolytope stretched(const ConvexPolytope& p, Vec3f t);
// The same with every plane offset lowered by plane_offset.
ConvexPolytope swept(const ConvexPolytope& p, Vec3f t, float plane_offset);

void write_record(persistence::StateWriter& w, const ConvexPolytope& r);
void read_record(persistence::Node n, ConvexPolytope* out);

}  // namespace tarnwick::collision
