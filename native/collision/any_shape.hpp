// The closed set of shape kinds, the tagged union of their records, and the pair dispatch.
//
// Every unordered pair of kinds has one test, declared in pair_tests.hpp and registered below under its
// canonical order (the kind earlier in the union first), so a.collides(b) and b.collides(a) run the same
// code. A new kind joins by taking its place in ShapeKind and in AnyShape and registering its pairs.
#pragma once
#include <cstdint>
#include <type_traits>
#include <variant>

#include "collision/pair_tests.hpp"
#include "collision/shapes.hpp"

namespace tarnwick::collision {

// Union order: also the order in which a Python argument is tried as each kind.
enum class ShapeKind : std::uint8_t {
  Sphere, Capsule, Cuboid, Cylinder, ConvexPolytope, ConvexPolygon, Line, Ray, LineSegment, Plane, Pointcloud
};

template <class T> struct KindOf;
template <> struct KindOf<Sphere> { static constexpr ShapeKind value = ShapeKind::Sphere; };
template <> struct KindOf<Capsule> { static constexpr ShapeKind value = ShapeKind::Capsule; };
template <> struct KindOf<Cuboid> { static constexpr ShapeKind value = ShapeKind::Cuboid; };
template <> struct KindOf<Cylinder> { static constexpr ShapeKind value = ShapeKind::Cylinder; };
template <> struct KindOf<Line> { static constexpr ShapeKind value = ShapeKind::Line; };
template <> struct KindOf<Ray> { static constexpr ShapeKind value = ShapeKind::Ray; };
template <> struct KindOf<LineSegment> { static constexpr ShapeKind value = ShapeKind::LineSegment; };
template <> struct KindOf<Plane> { static constexpr ShapeKind value = ShapeKind::Plane; };
template <class T> inline constexpr ShapeKind kind_of = KindOf<T>::value;

using AnyShape = std::variant<Sphere, Capsule, Cuboid, Cylinder, Line, Ray, LineSegment, Plane>;

// The test of one unordered pair, specialised for the canonical order only: `plain` is the exact test,
// `prefiltered` the same behind the pair's cheap bounding-volume rejection (for the primitive pairs the two
// always agree; the prefilter only answers early).
template <class A, class B> struct PairTest;

#define TARNWICK_PAIR(A, B, PLAIN, PREFILTERED)                                          \
  template <> struct PairTest<A, B> {                                                    \
    static bool plain(const A& a, const B& b) { return PLAIN(a, b); }                    \
    static bool prefiltered(const A& a, const B& b) { return PREFILTERED(a, b); }        \
  }
#define TARNWICK_PAIR_NO_PREFILTER(A, B, TEST) TARNWICK_PAIR(A, B, TEST, TEST)

TARNWICK_PAIR_NO_PREFILTER(Sphere, Sphere, sphere_sphere_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Capsule, sphere_capsule_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Cuboid, sphere_cuboid_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Cylinder, sphere_cylinder_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Line, sphere_line_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Ray, sphere_ray_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, LineSegment, sphere_segment_collides);
TARNWICK_PAIR_NO_PREFILTER(Sphere, Plane, sphere_plane_collides);

TARNWICK_PAIR(Capsule, Capsule, capsule_capsule_collides, capsule_capsule_collides_prefiltered);
TARNWICK_PAIR(Capsule, Cuboid, capsule_cuboid_collides, capsule_cuboid_collides_prefiltered);
TARNWICK_PAIR(Capsule, Cylinder, capsule_cylinder_collides, capsule_cylinder_collides_prefiltered);
TARNWICK_PAIR_NO_PREFILTER(Capsule, Line, capsule_line_collides);
TARNWICK_PAIR_NO_PREFILTER(Capsule, Ray, capsule_ray_collides);
TARNWICK_PAIR_NO_PREFILTER(Capsule, LineSegment, capsule_segment_collides);
TARNWICK_PAIR_NO_PREFILTER(Capsule, Plane, capsule_plane_collides);

TARNWICK_PAIR(Cuboid, Cuboid, cuboid_cuboid_collides, cuboid_cuboid_collides_prefiltered);
TARNWICK_PAIR(Cuboid, Cylinder, cuboid_cylinder_collides, cuboid_cylinder_collides_prefiltered);
TARNWICK_PAIR_NO_PREFILTER(Cuboid, Line, cuboid_line_collides);
TARNWICK_PAIR_NO_PREFILTER(Cuboid, Ray, cuboid_ray_collides);
TARNWICK_PAIR_NO_PREFILTER(Cuboid, LineSegment, cuboid_segment_collides);
TARNWICK_PAIR_NO_PREFILTER(Cuboid, Plane, cuboid_plane_collides);

TARNWICK_PAIR(Cylinder, Cylinder, cylinder_cylinder_collides, cylinder_cylinder_collides_prefiltered);
TARNWICK_PAIR_NO_PREFILTER(Cylinder, Line, cylinder_line_collides);
TARNWICK_PAIR_NO_PREFILTER(Cylinder, Ray, cylinder_ray_collides);
TARNWICK_PAIR_NO_PREFILTER(Cylinder, LineSegment, cylinder_segment_collides);
TARNWICK_PAIR_NO_PREFILTER(Cylinder, Plane, cylinder_plane_collides);

TARNWICK_PAIR_NO_PREFILTER(Line, Line, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(Line, Ray, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(Line, LineSegment, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(Line, Plane, line_plane_collides);
TARNWICK_PAIR_NO_PREFILTER(Ray, Ray, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(Ray, LineSegment, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(Ray, Plane, ray_plane_collides);
TARNWICK_PAIR_NO_PREFILTER(LineSegment, LineSegment, line_like_pair_collides);
TARNWICK_PAIR_NO_PREFILTER(LineSegment, Plane, segment_plane_collides);
TARNWICK_PAIR_NO_PREFILTER(Plane, Plane, plane_plane_collides);

#undef TARNWICK_PAIR_NO_PREFILTER
#undef TARNWICK_PAIR

// Both orders of a pair run the canonical test.
template <class A, class B>
bool collides(const A& a, const B& b) {
  if constexpr (kind_of<A> <= kind_of<B>)
    return PairTest<A, B>::prefiltered(a, b);
  else
    return PairTest<B, A>::prefiltered(b, a);
}
template <class A, class B>
bool collides_plain(const A& a, const B& b) {
  if constexpr (kind_of<A> <= kind_of<B>)
    return PairTest<A, B>::plain(a, b);
  else
    return PairTest<B, A>::plain(b, a);
}

template <class A>
bool collides(const A& a, const AnyShape& b) {
  return std::visit([&](const auto& other) { return collides(a, other); }, b);
}
template <class A>
bool collides_plain(const A& a, const AnyShape& b) {
  return std::visit([&](const auto& other) { return collides_plain(a, other); }, b);
}
inline bool collides(const AnyShape& a, const AnyShape& b) {
  return std::visit([&](const auto& first) { return collides(first, b); }, a);
}

}  // namespace tarnwick::collision
