// The closed set of shape kinds, the tagged union of their records, and the pair dispatch.
//
// Every unordered pair of kinds has one test, declared in pair_tests.hpp and registered below under its
// canonical order (the kind earlier in the union first), so a.collides(b) and b.collides(a) run the same
// code. A new kind joins by taking its place in ShapeKind and in AnyShape and registering its pairs.
#pragma once
#include <cstdint>
#include <type_traits>
#include <variant>

#include "collision/convex_tests.hpp"
#include "collision/pair_tests.hpp"
#include "collision/pointcloud/pointcloud_tests.hpp"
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
template <> struct KindOf<ConvexPolytope> { static constexpr ShapeKind value = ShapeKind::ConvexPolytope; };
template <> struct KindOf<ConvexPolygon> { static constexpr ShapeKind value = ShapeKind::ConvexPolygon; };
template <> struct KindOf<Line> { static constexpr ShapeKind value = ShapeKind::Line; };
template <> struct KindOf<Ray> { static constexpr ShapeKind value = ShapeKind::Ray; };
template <> struct KindOf<LineSegment> { static constexpr ShapeKind value = ShapeKind::LineSegment; };
template <> struct KindOf<Plane> { static constexpr ShapeKind value = ShapeKind::Plane; };
template <> struct KindOf<Pointcloud> { static constexpr ShapeKind value = ShapeKind::Pointcloud; };
template <class T> inline constexpr ShapeKind kind_of = KindOf<T>::value;

using AnyShape = std::variant<Sphere, Capsule, Cuboid, Cylinder, ConvexPolytope, ConvexPolygon, Line, Ray,
                              LineSegment, Plane, Pointcloud>;
static_assert(std::variant_size_v<AnyShape> == 11);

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

#define TARNWICK_POLYTOPE(A, NAME) TARNWICK_PAIR(A, ConvexPolytope, NAME##_collides, NAME##_collides_prefiltered)
TARNWICK_POLYTOPE(Sphere, sphere_polytope);
TARNWICK_POLYTOPE(Capsule, capsule_polytope);
TARNWICK_POLYTOPE(Cuboid, cuboid_polytope);
TARNWICK_POLYTOPE(Cylinder, cylinder_polytope);
TARNWICK_POLYTOPE(ConvexPolytope, polytope_polytope);
#undef TARNWICK_POLYTOPE
TARNWICK_PAIR(ConvexPolytope, Line, polytope_line_collides, polytope_line_collides_prefiltered);
TARNWICK_PAIR(ConvexPolytope, Ray, polytope_ray_collides, polytope_ray_collides_prefiltered);
TARNWICK_PAIR(ConvexPolytope, LineSegment, polytope_segment_collides, polytope_segment_collides_prefiltered);
TARNWICK_PAIR(ConvexPolytope, Plane, polytope_plane_collides, polytope_plane_collides_prefiltered);

TARNWICK_PAIR_NO_PREFILTER(Sphere, ConvexPolygon, sphere_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(Capsule, ConvexPolygon, capsule_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(Cuboid, ConvexPolygon, cuboid_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(Cylinder, ConvexPolygon, cylinder_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolytope, ConvexPolygon, polytope_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolygon, ConvexPolygon, polygon_polygon_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolygon, Line, polygon_line_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolygon, Ray, polygon_ray_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolygon, LineSegment, polygon_segment_collides);
TARNWICK_PAIR_NO_PREFILTER(ConvexPolygon, Plane, polygon_plane_collides);

#define TARNWICK_CLOUD(A, NAME) TARNWICK_PAIR(A, Pointcloud, NAME##_pointcloud_collides, NAME##_pointcloud_collides_direct)
TARNWICK_CLOUD(Sphere, sphere);
TARNWICK_CLOUD(Capsule, capsule);
TARNWICK_CLOUD(Cuboid, cuboid);
TARNWICK_CLOUD(Cylinder, cylinder);
TARNWICK_CLOUD(ConvexPolytope, polytope);
TARNWICK_CLOUD(ConvexPolygon, polygon);
TARNWICK_CLOUD(Line, line);
TARNWICK_CLOUD(Ray, ray);
TARNWICK_CLOUD(LineSegment, segment);
TARNWICK_CLOUD(Plane, plane);
#undef TARNWICK_CLOUD
// A cloud's own `collides` refuses another cloud before dispatching; inside a collider two clouds are
// tested point against tree.
TARNWICK_PAIR_NO_PREFILTER(Pointcloud, Pointcloud, pointcloud_pointcloud_collides);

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

template <class T>
inline constexpr bool is_axis_shape = std::is_same_v<T, Capsule> || std::is_same_v<T, Cylinder>;
inline LineSegment axis_segment(const AxisShape& s) { return LineSegment{s.p1, s.p1 + s.dir}; }

// Both orders of a pair run the canonical test. A capsule or cylinder of zero radius is its axis segment:
// whatever the segment touches it touches too, although its own test compares squared distances that
// round just above zero where the segment passes through the other shape.
template <class A, class B>
bool collides(const A& a, const B& b) {
  bool hit;
  if constexpr (kind_of<A> <= kind_of<B>)
    hit = PairTest<A, B>::prefiltered(a, b);
  else
    hit = PairTest<B, A>::prefiltered(b, a);
  if constexpr (is_axis_shape<A>)
    if (!hit && a.radius == 0.0f) hit = collides(axis_segment(a), b);
  if constexpr (is_axis_shape<B>)
    if (!hit && b.radius == 0.0f) hit = collides(a, axis_segment(b));
  return hit;
}
template <class A, class B>
bool collides_plain(const A& a, const B& b) {
  bool hit;
  if constexpr (kind_of<A> <= kind_of<B>)
    hit = PairTest<A, B>::plain(a, b);
  else
    hit = PairTest<B, A>::plain(b, a);
  if constexpr (is_axis_shape<A>)
    if (!hit && a.radius == 0.0f) hit = collides_plain(axis_segment(a), b);
  if constexpr (is_axis_shape<B>)
    if (!hit && b.radius == 0.0f) hit = collides_plain(a, axis_segment(b));
  return hit;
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
