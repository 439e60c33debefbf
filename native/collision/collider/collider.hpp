// The compound collider: members of every kind stored kind by kind, each bounded kind with a sphere set of
// its members' bounding spheres (its broadphase), one bounding sphere around everything and a mask of the
// kinds present. Queries reject a whole kind with one wide scan of its sphere set before any member is
// read, and skip absent kinds through the mask without touching their buffers.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "collision/any_shape.hpp"
#include "collision/collider/spheres_soa.hpp"

namespace tarnwick::collision {

enum ColliderKindBit : std::uint16_t {
  kCapsulesBit = 0x001,
  kCuboidsBit = 0x002,
  kCylindersBit = 0x004,
  kPlanesBit = 0x008,
  kPolygonsBit = 0x010,
  kPolytopesBit = 0x020,
  kPointsBit = 0x040,
  kSpheresBit = 0x080,
  kLinesBit = 0x100,
  kRaysBit = 0x200,
  kSegmentsBit = 0x400,
  kPointcloudsBit = 0x800,
  kUnboundedBits = kPlanesBit | kLinesBit | kRaysBit,
};

// The members of one kind, in insertion order, and the set whose i-th sphere bounds member i.
template <class T>
struct BroadCollection {
  std::vector<T> items;
  SpheresSoA spheres;
};

// The bounding sphere a collider keeps for a member. A point cloud is bounded where it is: its own
// bounding sphere mapped out of its coordinates (radius kept for a rigid placement, grown by the mapping's
// largest stretch otherwise).
Sphere member_bound(const Capsule& c);
Sphere member_bound(const Cuboid& b);
Sphere member_bound(const Cylinder& c);
Sphere member_bound(const ConvexPolygon& p);
Sphere member_bound(const ConvexPolytope& p);
Sphere member_bound(const Vec3f& point);
Sphere member_bound(const LineSegment& s);
Sphere member_bound(const Pointcloud& p);

// A sphere in world coordinates around a cloud's point spheres where the cloud now is.
Sphere pointcloud_world_bound(const Pointcloud& p);

// The bounding sphere of a query shape; none for lines, rays and planes.
std::optional<Sphere> query_bound(const AnyShape& q);

// (c, R) grown to enclose (m, s): an all-zero sphere is replaced, an enclosing sphere replaces, a partly
// outside one grows it to (s + d + R)/2 with the centre moved toward it; an infinite radius stays.
Sphere merge_sphere(const Sphere& current, const Sphere& added);
// The same without the all-zero rule (assembly of a bounding sphere from a first member).
Sphere merge_grow(const Sphere& current, const Sphere& added);

struct ColliderIndex;

struct Collider {
  BroadCollection<Capsule> capsules;
  BroadCollection<Cuboid> cuboids;
  BroadCollection<Cylinder> cylinders;
  std::vector<Plane> planes;
  BroadCollection<ConvexPolygon> polygons;
  BroadCollection<ConvexPolytope> polytopes;
  BroadCollection<Vec3f> points;
  SpheresSoA spheres;
  std::vector<Line> lines;
  std::vector<Ray> rays;
  BroadCollection<LineSegment> segments;
  BroadCollection<Pointcloud> pointclouds;
  Sphere bounding{{0, 0, 0}, 0};
  std::uint16_t mask = 0;
  // The member index of every bounded kind, brought up to date by the first query after members were
  // appended (only appends happen; code that replaces members resets it). Copies of a collider share it
  // until one of them has to change it.
  mutable std::shared_ptr<ColliderIndex> index;

  bool holds_unbounded() const { return !planes.empty() || !lines.empty() || !rays.empty(); }
  bool empty() const;
};

// ---- assembly ----------------------------------------------------------------------------------------------

void add(Collider& c, const AnyShape& shape);
void add_point(Collider& c, Vec3f point);
// Every member of `other` after this collider's own, masks or-ed, the bounding sphere merged.
void include(Collider& c, const Collider& other);
void refine_bounding(Collider& c);
// A collider restored from its stored member lists and sphere set: the other sphere sets rebuilt from the
// members, the mask from the non-empty lists, the bounding sphere assembled in kind order.
void assemble_restored(Collider& c);
// The bounding sphere assembled from the members in kind order (restore and stretch).
Sphere assembled_bounding(const Collider& c);

// ---- moves -------------------------------------------------------------------------------------------------

Collider translated(const Collider& c, Vec3f t);
Collider rotated(const Collider& c, const Mat3f& m);
Collider rotated(const Collider& c, const Quatf& q);
Collider transformed(const Collider& c, const Affine3f& a);
Collider scaled(const Collider& c, float f);

Cuboid aabb(const Collider& c);

// ---- queries -----------------------------------------------------------------------------------------------

// Some member collides with `q` (a point cloud query is refused by the caller).
bool collides(const Collider& c, const AnyShape& q);
bool broad_overlaps_any(const Collider& c, const Sphere& s);
bool collides_other(const Collider& a, const Collider& b);

// ---- stretch -----------------------------------------------------------------------------------------------

// The collider covering every member's sweep along t; none when it holds a point cloud.
std::optional<Collider> try_stretch(const Collider& c, Vec3f t);

}  // namespace tarnwick::collision
