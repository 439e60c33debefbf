// Moved, scaled and rotated copies of the primitive records. Arguments arrive narrowed; derived fields are
// recomputed exactly where each kind's rule says and copied otherwise (a scaled capsule keeps its z flag,
// a rotated one keeps its reciprocal length).
#pragma once
#include <type_traits>

#include "collision/shapes.hpp"

namespace tarnwick::collision {

// A rotation is a narrowed matrix (R v, columns as given) or a narrowed quaternion (not normalised).
inline Vec3f apply(const Mat3f& m, Vec3f v) { return m * v; }
inline Vec3f apply(const Quatf& q, Vec3f v) { return vm::f32::rotate(q, v); }

// ---- Sphere: turns about its own center, so a rotation returns it unchanged -------------------------------
inline Sphere translated(const Sphere& s, Vec3f o) { return {s.center + o, s.radius}; }
inline Sphere scaled(const Sphere& s, float f) { return {s.center, s.radius * f}; }
template <class R> Sphere rotated(const Sphere& s, const R&) { return s; }
inline Sphere transformed(const Sphere& s, const Affine3f& a) { return {vm::f32::transform_point(a, s.center), s.radius}; }

// ---- Capsule and Cylinder: scale about the first end point, turn about the origin -------------------------
template <class T>
  requires std::is_base_of_v<AxisShape, T>
T translated(const T& s, Vec3f o) {
  T r = s;
  r.p1 = s.p1 + o;
  return r;
}
template <class T>
  requires std::is_base_of_v<AxisShape, T>
T scaled(const T& s, float f) {
  T r = s;
  r.dir = s.dir * f;
  r.radius = s.radius * f;
  r.rdv = rdv_of(r.dir);
  return r;
}
template <class T, class R>
  requires std::is_base_of_v<AxisShape, T>
T rotated(const T& s, const R& rot) {
  T r = s;
  r.p1 = apply(rot, s.p1);
  r.dir = apply(rot, s.dir);
  r.z_aligned = z_aligned_of(r.dir);
  return r;
}
template <class T>
  requires std::is_base_of_v<AxisShape, T>
T transformed(const T& s, const Affine3f& a) {
  T r = s;
  r.p1 = vm::f32::transform_point(a, s.p1);
  r.dir = vm::f32::transform_vector(a, s.dir);
  r.rdv = rdv_of(r.dir);
  r.z_aligned = z_aligned_of(r.dir);
  return r;
}

// ---- Cuboid: turns about its own center ------------------------------------------------------------------
inline Cuboid translated(const Cuboid& b, Vec3f o) {
  Cuboid r = b;
  r.center = b.center + o;
  return r;
}
inline Cuboid scaled(const Cuboid& b, float f) {
  Cuboid r = b;
  r.half_extents = b.half_extents * f;
  return r;
}
template <class R>
Cuboid rotated(const Cuboid& b, const R& rot) {
  Cuboid r = b;
  for (int k = 0; k < 3; ++k) r.axes[k] = apply(rot, b.axes[k]);
  r.axis_aligned = axes_aligned(r.axes);
  return r;
}
inline Cuboid transformed(const Cuboid& b, const Affine3f& a) {
  Cuboid r = b;
  r.center = vm::f32::transform_point(a, b.center);
  for (int k = 0; k < 3; ++k) r.axes[k] = vm::f32::transform_vector(a, b.axes[k]);
  r.axis_aligned = axes_aligned(r.axes);
  return r;
}

// ---- Line and Ray ----------------------------------------------------------------------------------------
template <class T>
  requires(std::is_same_v<T, Line> || std::is_same_v<T, Ray>)
T translated(const T& l, Vec3f o) { return {l.origin + o, l.dir}; }
template <class T>
  requires(std::is_same_v<T, Line> || std::is_same_v<T, Ray>)
T scaled(const T& l, float f) { return {l.origin, l.dir * f}; }
template <class T, class R>
  requires(std::is_same_v<T, Line> || std::is_same_v<T, Ray>)
T rotated(const T& l, const R& rot) { return {apply(rot, l.origin), apply(rot, l.dir)}; }
template <class T>
  requires(std::is_same_v<T, Line> || std::is_same_v<T, Ray>)
T transformed(const T& l, const Affine3f& a) {
  return {vm::f32::transform_point(a, l.origin), vm::f32::transform_vector(a, l.dir)};
}

// ---- LineSegment: scales about its start ------------------------------------------------------------------
inline LineSegment translated(const LineSegment& s, Vec3f o) { return {s.start + o, s.end + o}; }
inline LineSegment scaled(const LineSegment& s, float f) { return {s.start, s.start + (s.end - s.start) * f}; }
template <class R>
LineSegment rotated(const LineSegment& s, const R& rot) { return {apply(rot, s.start), apply(rot, s.end)}; }
inline LineSegment transformed(const LineSegment& s, const Affine3f& a) {
  return {vm::f32::transform_point(a, s.start), vm::f32::transform_point(a, s.end)};
}

// ---- Plane: scales about the origin ----------------------------------------------------------------------
inline Plane translated(const Plane& p, Vec3f o) { return {p.normal, p.d + vm::f32::dot(p.normal, o)}; }
inline Plane scaled(const Plane& p, float f) { return {p.normal, p.d * f}; }
template <class R>
Plane rotated(const Plane& p, const R& rot) { return {apply(rot, p.normal), p.d}; }
inline Plane transformed(const Plane& p, const Affine3f& a) {
  const Vec3f n = vm::f32::transform_vector(a, p.normal);
  return {n, p.d + vm::f32::dot(n, a.t)};
}

}  // namespace tarnwick::collision
