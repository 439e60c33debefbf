// The primitive shape records. Records are plain values; the derived fields (a capsule's or cylinder's
// reciprocal squared length and z flag, a box's axis flag) are computed by the builders here, which every
// constructor, conversion and transform goes through, and are never supplied by a caller.
#pragma once
#include <cmath>

#include "vector_math/fvec.hpp"

namespace tarnwick::collision {

using vm::Affine3f;
using vm::kEpsF;
using vm::Mat3f;
using vm::Quatf;
using vm::Vec3f;

struct Sphere {
  Vec3f center;
  float radius;
};

// A segment from p1 to p1 + dir with a radius: the shared record of capsules and cylinders. The second
// end point is never stored; wherever it is needed it is p1 + dir in single precision.
struct AxisShape {
  Vec3f p1;
  Vec3f dir;
  float radius;
  float rdv;       // 1/(dir.dir), or 0 when dir.dir is not above the epsilon
  bool z_aligned;  // dir.x == 0 and dir.y == 0
  Vec3f p2() const { return p1 + dir; }
};
struct Capsule : AxisShape {};
struct Cylinder : AxisShape {};

struct Cuboid {
  Vec3f center;
  Vec3f axes[3];  // local x, y, z; expected orthonormal, stored as given
  Vec3f half_extents;
  bool axis_aligned;
};

struct Line {
  Vec3f origin;
  Vec3f dir;
};
struct Ray {
  Vec3f origin;
  Vec3f dir;
};
struct LineSegment {
  Vec3f start;
  Vec3f end;
};

// The solid half-space normal.x <= d; the normal is stored as given, never normalised.
struct Plane {
  Vec3f normal;
  float d;
};

// ---- derived fields --------------------------------------------------------------------------------------

inline float rdv_of(Vec3f dir) { return vm::f32::recip_length_sq(vm::f32::length_sq(dir)); }
inline bool z_aligned_of(Vec3f dir) { return dir.x == 0 && dir.y == 0; }
// All six off-diagonal components are zero (a negative zero counts as zero).
inline bool axes_aligned(const Vec3f (&a)[3]) {
  return a[0].y == 0 && a[0].z == 0 && a[1].x == 0 && a[1].z == 0 && a[2].x == 0 && a[2].y == 0;
}

template <class T>
T make_axis_shape(Vec3f p1, Vec3f p2, float radius) {
  T s{};
  s.p1 = p1;
  s.dir = p2 - p1;
  s.radius = radius;
  s.rdv = rdv_of(s.dir);
  s.z_aligned = z_aligned_of(s.dir);
  return s;
}
inline Capsule make_capsule(Vec3f p1, Vec3f p2, float radius) { return make_axis_shape<Capsule>(p1, p2, radius); }
inline Cylinder make_cylinder(Vec3f p1, Vec3f p2, float radius) { return make_axis_shape<Cylinder>(p1, p2, radius); }

// The axis runs along the orientation's y column, computed in double precision and narrowed at the ends;
// the orientation is used as given and a negative length swaps the ends.
template <class T>
T axis_shape_from_center_orientation(const vm::DVec3& center, const vm::DMat3& orientation, double length,
                                     double radius) {
  const vm::DVec3 h = orientation.cols[1] * (length / 2.0);
  return make_axis_shape<T>(vm::narrow(center - h), vm::narrow(center + h), vm::narrow(radius));
}

inline Cuboid make_cuboid(Vec3f center, const Vec3f (&axes)[3], Vec3f half_extents) {
  return Cuboid{center, {axes[0], axes[1], axes[2]}, half_extents, axes_aligned(axes)};
}

// The length used by the bounding sphere of capsules and cylinders: |dir.z| for a z-aligned axis.
inline float axis_bound_length(const AxisShape& s) {
  return s.z_aligned ? std::fabs(s.dir.z) : vm::f32::length(s.dir);
}

}  // namespace tarnwick::collision
