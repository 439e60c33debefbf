/*
 * Assembles, moves and queries a Collider, a set of shapes grouped by kind. Bounded kinds live in
 * BroadCollection records whose items and sphere sets grow in step, so slot i of the set bounds
 * item i; spheres form their own set, while planes, lines and rays are plain lists that make the
 * bounding radius infinite. Every add, include or move keeps mask (one bit per kind present) and
 * the overall bounding sphere current. Queries skip whole kinds by mask and single members through
 * a per-kind MemberIndex that index_of brings up to date lazily.
 */
#include "collision/collider/collider.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include "collision/bounds.hpp"
#include "collision/collider/member_index.hpp"
#include "collision/polygon.hpp"
#include "collision/polytope.hpp"
#include "collision/pointcloud/pointcloud.hpp"
#include "collision/stretch.hpp"
#include "collision/transform.hpp"

namespace tarnwick::collision {

using vm::f32::dot;
using vm::f32::length;

// One MemberIndex for each kind that collides queries through an index; point clouds have none and
// are scanned by pointcloud_members_collide.
struct ColliderIndex {
  MemberIndex spheres, capsules, cuboids, cylinders, polygons, polytopes, points, segments;
};

namespace {

// The index brought up to date with the members. Members are only ever appended, so the index takes in
// the new ones (and rebuilds itself when enough have come); an index shared with a copy of the collider is
// copied before it changes.
const ColliderIndex& index_of(const Collider& c) {
  // The index is current when each per-kind index has seen as many slots as its set holds; since
  // members are only appended, equal counts mean nothing new has come.
  auto current = [&](const ColliderIndex& ix) {
    return ix.spheres.seen() == c.spheres.size() && ix.capsules.seen() == c.capsules.spheres.size() &&
           ix.cuboids.seen() == c.cuboids.spheres.size() && ix.cylinders.seen() == c.cylinders.spheres.size() &&
           ix.polygons.seen() == c.polygons.spheres.size() && ix.polytopes.seen() == c.polytopes.spheres.size() &&
           ix.points.seen() == c.points.spheres.size() && ix.segments.seen() == c.segments.spheres.size();
  };
  if (c.index && current(*c.index)) return *c.index;
  // c.index is assigned through a const reference, so it is declared mutable. A copy of the
  // collider may still share the pointer (use_count > 1), and cloning first keeps this catch-up
  // from changing the copy's index.
  if (!c.index)
    c.index = std::make_shared<ColliderIndex>();
  else if (c.index.use_count() > 1)
    c.index = std::make_shared<ColliderIndex>(*c.index);
  ColliderIndex& ix = *c.index;
  ix.spheres.catch_up(c.spheres);
  ix.capsules.catch_up(c.capsules.spheres);
  ix.cuboids.catch_up(c.cuboids.spheres);
  ix.cylinders.catch_up(c.cylinders.spheres);
  ix.polygons.catch_up(c.polygons.spheres);
  ix.polytopes.catch_up(c.polytopes.spheres);
  ix.points.catch_up(c.points.spheres);
  ix.segments.catch_up(c.segments.spheres);
  return ix;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// merge_sphere treats a bound at the origin with radius 0 as no bound yet, so the first member
// added replaces it instead of being merged with the origin.
bool is_all_zero(const Sphere& s) { return s.center == Vec3f{0, 0, 0} && s.radius == 0; }

template <class F>
void for_each_live(const SpheresSoA& set, F&& f) {
  for (std::size_t i = 0; i < set.size(); ++i) f(set.slot(i));
}

// A kind's pair tests imply that the member's bounding sphere meets the query's, so a member whose sphere
// misses the query's can be skipped without changing the answer. The face-plane tests of polytopes report
// contact outside their box and are always run.
template <class T>
constexpr bool exact_within_bound = !std::is_same_v<T, ConvexPolytope>;
// The query-side counterpart: a polytope query turns off member skipping for every kind.
bool query_exact_within_bound(const AnyShape& q) { return !std::holds_alternative<ConvexPolytope>(q); }

template <class T>
void push_member(BroadCollection<T>& coll, const T& item) {
  coll.spheres.push(member_bound(item));
  coll.items.push_back(item);
}

template <class T>
BroadCollection<T> rebuilt(std::vector<T> items) {
  // Recomputes every member sphere from the items in order, giving a fresh aligned set; items come
  // by value so callers can move them in.
  BroadCollection<T> out;
  out.items = std::move(items);
  for (const T& item : out.items) out.spheres.push(member_bound(item));
  return out;
}

// Every member of a query-able kind against q: the kind is skipped when its sphere set misses the query's
// bounding sphere, members whose own sphere misses it are skipped where that cannot change the answer.
template <class T>
bool any_member_collides(const BroadCollection<T>& coll, const MemberIndex& index, const AnyShape& q,
                         const std::optional<Sphere>& qb, bool member_prefilter) {
  if (coll.items.empty()) return false;
  auto test = [&](std::size_t i) { return collides_plain(coll.items[i], q); };
  // Lines, rays and planes have no query bound, so every member of the kind is tested.
  if (!qb) {
    for (std::size_t i = 0; i < coll.items.size(); ++i)
      if (test(i)) return true;
    return false;
  }
  // The index reports slot i and the test reads items[i]; member skipping is allowed only when
  // neither the query nor this kind is a polytope.
  return index.visit(*qb, member_prefilter && exact_within_bound<T>, test);
}
template <class T>
bool any_listed_collides(const std::vector<T>& items, const AnyShape& q) {
  for (const T& item : items)
    if (collides_plain(item, q)) return true;
  return false;
}

// Moves each stored centre through map and keeps its radius, walking all stride() slots and
// restoring with the source's size(), so the copy has the source's layout and count.
SpheresSoA moved_set(const SpheresSoA& set, const std::function<Vec3f(Vec3f)>& map) {
  const std::size_t n = set.stride();
  std::vector<float> x(n), y(n), z(n), r(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3f p = map(set.center(i));
    x[i] = p.x, y[i] = p.y, z[i] = p.z, r[i] = set.r()[i];
  }
  SpheresSoA out;
  SpheresSoA::restore(std::move(x), std::move(y), std::move(z), std::move(r), set.size(), &out);
  return out;
}

template <class T, class F>
std::vector<T> mapped(const std::vector<T>& items, F&& f) {
  std::vector<T> out;
  out.reserve(items.size());
  for (const T& item : items) out.push_back(f(item));
  return out;
}

// After a move or a scale the member spheres are rebuilt from the moved members, so the broadphase stays
// true for members that do not move rigidly with the collider (a segment scaled about its first point, a
// polytope about the origin, a sheared member, a point cloud that keeps its size), and the bounding sphere
// grows until it encloses every one of them.
void enclose_members(Collider& c) {
  // An infinite bound stays infinite; merge_grow would keep it anyway, since an infinite current
  // radius wins against any finite member.
  if (c.holds_unbounded()) {
    c.bounding.radius = kInf;
    return;
  }
  // Growth starts from the bounding sphere carried over by the move and only enlarges it, so it
  // encloses every member but can be looser than refine_bounding's.
  auto grow = [&](const SpheresSoA& set) {
    for_each_live(set, [&](const Sphere& s) { c.bounding = merge_grow(c.bounding, s); });
  };
  grow(c.spheres);
  grow(c.capsules.spheres);
  grow(c.cuboids.spheres);
  grow(c.cylinders.spheres);
  grow(c.polytopes.spheres);
  grow(c.polygons.spheres);
  grow(c.points.spheres);
  grow(c.segments.spheres);
  grow(c.pointclouds.spheres);
}

// Every member moved by `move` (a callable overloaded for every kind), points and sphere centres by `point`.
template <class Move, class PointMap>
Collider moved(const Collider& c, Move&& move, PointMap&& point) {
  Collider out;
  // Each kind is mapped and then rebuilt, so member spheres come from the moved members rather
  // than from moving the old spheres; only the sphere kind moves its stored spheres directly,
  // keeping their radii.
  out.capsules = rebuilt(mapped(c.capsules.items, move));
  out.cuboids = rebuilt(mapped(c.cuboids.items, move));
  out.cylinders = rebuilt(mapped(c.cylinders.items, move));
  out.planes = mapped(c.planes, move);
  out.polygons = rebuilt(mapped(c.polygons.items, move));
  out.polytopes = rebuilt(mapped(c.polytopes.items, move));
  out.points = rebuilt(mapped(c.points.items, point));
  out.spheres = moved_set(c.spheres, point);
  out.lines = mapped(c.lines, move);
  out.rays = mapped(c.rays, move);
  out.segments = rebuilt(mapped(c.segments.items, move));
  out.pointclouds = rebuilt(mapped(c.pointclouds.items, move));
  // The old bounding centre moves like a point and keeps its radius; enclose_members then grows it
  // over every rebuilt member sphere.
  out.bounding = Sphere{point(c.bounding.center), c.bounding.radius};
  out.mask = c.mask;
  enclose_members(out);
  return out;
}

template <class T>
void append_collection(BroadCollection<T>& to, const BroadCollection<T>& from) {
  if (from.items.empty()) return;
  to.items.insert(to.items.end(), from.items.begin(), from.items.end());
  // Other's sphere set is appended after its items, so the new slots line up with the new items.
  SpheresSoA copy = from.spheres;
  to.spheres.append(copy);
}
template <class T>
void append_list(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// ---- bounding spheres ----------------------------------------------------------------------------------------

Sphere member_bound(const Capsule& c) { return axis_bounding_sphere(c); }
// Radius is the corner distance |half_extents|, whatever the axes: half extents (3, 4, 0) give 5.
Sphere member_bound(const Cuboid& b) { return {b.center, length(b.half_extents)}; }
Sphere member_bound(const Cylinder& c) { return axis_bounding_sphere(c); }
Sphere member_bound(const ConvexPolygon& p) { return {p->center, p->bounding_radius}; }
Sphere member_bound(const ConvexPolytope& p) { return {p->obb.center, length(p->obb.half_extents)}; }
// A point is a sphere of radius 0, so only query spheres that reach it overlap it.
Sphere member_bound(const Vec3f& point) { return {point, 0.0f}; }
Sphere member_bound(const LineSegment& s) { return broadphase(s); }
Sphere member_bound(const Pointcloud& p) { return pointcloud_world_bound(p); }

// Spheres are their own bound; lines, rays and planes get none, which callers read as test
// everything; point clouds use broadphase instead of member_bound.
std::optional<Sphere> query_bound(const AnyShape& q) {
  return std::visit(
      [](const auto& s) -> std::optional<Sphere> {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Sphere>)
          return s;
        else if constexpr (std::is_same_v<T, Line> || std::is_same_v<T, Ray> || std::is_same_v<T, Plane>)
          return std::nullopt;
        else if constexpr (std::is_same_v<T, Pointcloud>)
          return broadphase(s);
        else
          return member_bound(s);
      },
      q);
}

// Smallest sphere holding both when neither contains the other: the added sphere is returned if it
// already holds the current one, else the radius spans both far sides and the centre slides toward
// the added centre by the growth. Example current (0,0,0) r 1, added (4,0,0) r 1: d = 4, grown =
// 3, the centre moves 4 * (2/4) to (2,0,0), covering -1 to 5.
Sphere merge_grow(const Sphere& current, const Sphere& added) {
  const Vec3f c = current.center, m = added.center;
  const float big_r = current.radius, s = added.radius;
  const float d = length(m - c);
  if (s >= big_r + d) return added;
  if (big_r < s + d) {
    const float grown = (s + d + big_r) * 0.5f;
    Vec3f centre = c;
    // Reaching here means |s - R| < d, so with centres closer than kEpsF the radii already agree
    // within d; the centre stays and no tiny d divides.
    if (d > kEpsF) centre = c + (m - c) * ((grown - big_r) / d);
    return {centre, grown};
  }
  // The current sphere already holds the added one; an infinite current radius always ends here.
  return current;
}

Sphere merge_sphere(const Sphere& current, const Sphere& added) {
  if (is_all_zero(current)) return added;
  return merge_grow(current, added);
}

bool Collider::empty() const {
  return capsules.items.empty() && cuboids.items.empty() && cylinders.items.empty() && planes.empty() &&
         polygons.items.empty() && polytopes.items.empty() && points.items.empty() && spheres.empty() &&
         lines.empty() && rays.empty() && segments.items.empty() && pointclouds.items.empty();
}

// ---- assembly --------------------------------------------------------------------------------------------------

void add(Collider& c, const AnyShape& shape) {
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        // Bounded members update the overall sphere, the kind's set and its items together and set
        // the kind's bit; the index is not touched here and catches up on the next query.
        auto bounded = [&](auto& coll, const auto& member, std::uint16_t bit) {
          const Sphere b = member_bound(member);
          c.bounding = merge_sphere(c.bounding, b);
          coll.spheres.push(b);
          coll.items.push_back(member);
          c.mask |= bit;
        };
        auto unbounded = [&](auto& list, const auto& member, std::uint16_t bit) {
          // Only the radius becomes infinite; the centre is kept, and later merges leave an
          // infinite sphere unchanged.
          c.bounding.radius = kInf;
          list.push_back(member);
          c.mask |= bit;
        };
        if constexpr (std::is_same_v<T, Sphere>) {
          // A sphere is its own bound and goes straight into the sphere set, with no separate item
          // list.
          c.bounding = merge_sphere(c.bounding, s);
          c.spheres.push(s);
          c.mask |= kSpheresBit;
        } else if constexpr (std::is_same_v<T, Capsule>) {
          bounded(c.capsules, s, kCapsulesBit);
        } else if constexpr (std::is_same_v<T, Cuboid>) {
          bounded(c.cuboids, s, kCuboidsBit);
        } else if constexpr (std::is_same_v<T, Cylinder>) {
          bounded(c.cylinders, s, kCylindersBit);
        } else if constexpr (std::is_same_v<T, ConvexPolygon>) {
          bounded(c.polygons, s, kPolygonsBit);
        } else if constexpr (std::is_same_v<T, ConvexPolytope>) {
          bounded(c.polytopes, s, kPolytopesBit);
        } else if constexpr (std::is_same_v<T, LineSegment>) {
          bounded(c.segments, s, kSegmentsBit);
        } else if constexpr (std::is_same_v<T, Pointcloud>) {
          bounded(c.pointclouds, s, kPointcloudsBit);
        } else if constexpr (std::is_same_v<T, Plane>) {
          unbounded(c.planes, s, kPlanesBit);
        } else if constexpr (std::is_same_v<T, Line>) {
          unbounded(c.lines, s, kLinesBit);
        } else {
          static_assert(std::is_same_v<T, Ray>);
          unbounded(c.rays, s, kRaysBit);
        }
      },
      shape);
}

// Points are kept as items with a zero-radius bound, unlike spheres, which live only in their set.
void add_point(Collider& c, Vec3f point) {
  const Sphere b = member_bound(point);
  c.bounding = merge_sphere(c.bounding, b);
  push_member(c.points, point);
  c.mask |= kPointsBit;
}

// Appends other's members kind by kind, keeping each kind's items and spheres aligned, and leaves
// other unchanged. An infinite bound on either side stays infinite: other's is copied as infinity,
// and merge_grow keeps an infinite current sphere.
void include(Collider& c, const Collider& other) {
  append_collection(c.capsules, other.capsules);
  append_collection(c.cuboids, other.cuboids);
  append_collection(c.cylinders, other.cylinders);
  append_list(c.planes, other.planes);
  append_collection(c.polygons, other.polygons);
  append_collection(c.polytopes, other.polytopes);
  append_collection(c.points, other.points);
  {
    SpheresSoA copy = other.spheres;
    c.spheres.append(copy);
  }
  append_list(c.lines, other.lines);
  append_list(c.rays, other.rays);
  append_collection(c.segments, other.segments);
  append_collection(c.pointclouds, other.pointclouds);
  c.mask |= other.mask;
  if (other.bounding.radius == kInf)
    c.bounding.radius = kInf;
  else
    c.bounding = merge_sphere(c.bounding, other.bounding);
}

// Recomputes a tighter bound from all live member spheres: start at the mean of the centres, then
// eight times find the sphere reaching farthest, aim at the far point of its surface and move the
// centre 1/2, 1/3, up to 1/9 of the way there. The final radius is the largest centre distance
// plus radius, so the result encloses every member sphere wherever the centre ends.
void refine_bounding(Collider& c) {
  if (c.holds_unbounded()) {
    c.bounding = {{0, 0, 0}, kInf};
    return;
  }
  std::vector<Sphere> all;
  auto take = [&](const SpheresSoA& set) { for_each_live(set, [&](const Sphere& s) { all.push_back(s); }); };
  take(c.spheres);
  take(c.points.spheres);
  take(c.capsules.spheres);
  take(c.cuboids.spheres);
  take(c.cylinders.spheres);
  take(c.polygons.spheres);
  take(c.polytopes.spheres);
  take(c.segments.spheres);
  take(c.pointclouds.spheres);
  // With no bounded members the bound is the zero sphere, which merge_sphere later treats as
  // empty.
  if (all.empty()) {
    c.bounding = {{0, 0, 0}, 0};
    return;
  }
  Vec3f sum{0, 0, 0};
  for (const Sphere& s : all) sum = sum + s.center;
  Vec3f centre = sum / static_cast<float>(all.size());
  for (int k = 0; k < 8; ++k) {
    float best = 0;
    const Sphere* far = nullptr;
    for (const Sphere& s : all) {
      const float reach = length(s.center - centre) + s.radius;
      if (reach > best) {
        best = reach;
        far = &s;
      }
    }
    // No sphere reaches past 0 from the centre, as when every member is a point lying on it, so
    // there is nothing to move toward.
    if (!far) break;
    const Vec3f off = far->center - centre;
    const float d = length(off);
    // A far sphere centred on the current centre gives no direction, so its radius is taken along
    // x.
    const Vec3f target = d <= kEpsF ? centre + Vec3f{far->radius, 0, 0} : far->center + off * (far->radius / d);
    centre = centre + (target - centre) * (1.0f / static_cast<float>(k + 2));
  }
  float radius = 0;
  for (const Sphere& s : all) {
    const float reach = length(s.center - centre) + s.radius;
    if (reach > radius) radius = reach;
  }
  c.bounding = {centre, radius};
}

// Folds every live member sphere into one with merge_grow, starting from the first one found;
// kinds are taken in a fixed order, and since each merge depends on the running sphere, another
// order can give another bound. Unbounded colliders get infinity and empty ones the zero sphere.
Sphere assembled_bounding(const Collider& c) {
  if (c.holds_unbounded()) return {{0, 0, 0}, kInf};
  std::optional<Sphere> acc;
  auto take = [&](const SpheresSoA& set) {
    for_each_live(set, [&](const Sphere& s) { acc = acc ? merge_grow(*acc, s) : s; });
  };
  take(c.spheres);
  take(c.capsules.spheres);
  take(c.cuboids.spheres);
  take(c.cylinders.spheres);
  take(c.polytopes.spheres);
  take(c.polygons.spheres);
  take(c.points.spheres);
  take(c.segments.spheres);
  take(c.pointclouds.spheres);
  return acc.value_or(Sphere{{0, 0, 0}, 0});
}

void assemble_restored(Collider& c) {
  // The cached index is dropped first: restored sets may hold as many slots as the old index has
  // seen, so the seen() counts alone could not show it is stale.
  c.index.reset();
  // Member spheres are recomputed from the restored items; the sphere set holds the spheres
  // themselves and stays as restored.
  c.capsules = rebuilt(std::move(c.capsules.items));
  c.cuboids = rebuilt(std::move(c.cuboids.items));
  c.cylinders = rebuilt(std::move(c.cylinders.items));
  c.polygons = rebuilt(std::move(c.polygons.items));
  c.polytopes = rebuilt(std::move(c.polytopes.items));
  c.points = rebuilt(std::move(c.points.items));
  c.segments = rebuilt(std::move(c.segments.items));
  c.pointclouds = rebuilt(std::move(c.pointclouds.items));
  // mask is rebuilt from which containers are non-empty, not carried over.
  c.mask = 0;
  if (!c.capsules.items.empty()) c.mask |= kCapsulesBit;
  if (!c.cuboids.items.empty()) c.mask |= kCuboidsBit;
  if (!c.cylinders.items.empty()) c.mask |= kCylindersBit;
  if (!c.planes.empty()) c.mask |= kPlanesBit;
  if (!c.polygons.items.empty()) c.mask |= kPolygonsBit;
  if (!c.polytopes.items.empty()) c.mask |= kPolytopesBit;
  if (!c.points.items.empty()) c.mask |= kPointsBit;
  if (!c.spheres.empty()) c.mask |= kSpheresBit;
  if (!c.lines.empty()) c.mask |= kLinesBit;
  if (!c.rays.empty()) c.mask |= kRaysBit;
  if (!c.segments.items.empty()) c.mask |= kSegmentsBit;
  if (!c.pointclouds.items.empty()) c.mask |= kPointcloudsBit;
  c.bounding = assembled_bounding(c);
}

// ---- moves -------------------------------------------------------------------------------------------------------

Collider translated(const Collider& c, Vec3f t) {
  return moved(c, [&](const auto& s) { return translated(s, t); }, [&](Vec3f p) { return p + t; });
}
Collider rotated(const Collider& c, const Mat3f& m) {
  return moved(c, [&](const auto& s) { return rotated(s, m); }, [&](Vec3f p) { return m * p; });
}
Collider rotated(const Collider& c, const Quatf& q) {
  return moved(c, [&](const auto& s) { return rotated(s, q); }, [&](Vec3f p) { return vm::f32::rotate(q, p); });
}
Collider transformed(const Collider& c, const Affine3f& a) {
  return moved(c, [&](const auto& s) { return transformed(s, a); },
               [&](Vec3f p) { return vm::f32::transform_point(a, p); });
}

// Scales each member through its scaled overload and the sphere set through scale(f), and scales
// the old bounding radius about its unchanged centre before growing it over the rebuilt members.
// Points are copied at their old positions.
Collider scaled(const Collider& c, float f) {
  Collider out;
  auto scale = [&](const auto& s) { return scaled(s, f); };
  out.capsules = rebuilt(mapped(c.capsules.items, scale));
  out.cuboids = rebuilt(mapped(c.cuboids.items, scale));
  out.cylinders = rebuilt(mapped(c.cylinders.items, scale));
  out.planes = mapped(c.planes, scale);
  out.polygons = rebuilt(mapped(c.polygons.items, scale));
  out.polytopes = rebuilt(mapped(c.polytopes.items, scale));
  out.points = rebuilt(std::vector<Vec3f>(c.points.items));
  out.spheres = c.spheres;
  out.spheres.scale(f);
  out.lines = mapped(c.lines, scale);
  out.rays = mapped(c.rays, scale);
  out.segments = rebuilt(mapped(c.segments.items, scale));
  out.pointclouds = rebuilt(std::vector<Pointcloud>(c.pointclouds.items));  // clouds keep their size
  out.bounding = {c.bounding.center, c.bounding.radius * f};
  out.mask = c.mask;
  enclose_members(out);
  return out;
}

// A cube of half side r around the bounding sphere, not the tight box of the members.
Cuboid aabb(const Collider& c) {
  const Vec3f centre = c.bounding.center;
  const float r = c.bounding.radius;
  const Vec3f lo = centre - Vec3f{r, r, r}, hi = centre + Vec3f{r, r, r};
  return unit_axes_box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// ---- queries ---------------------------------------------------------------------------------------------------

bool broad_overlaps_any(const Collider& c, const Sphere& s) {
  // No kinds means no contact, and any plane, line or ray kind counts as overlapping everything.
  if (c.mask == 0) return false;
  if (c.mask & kUnboundedBits) return true;
  // A kind counts when its bit is set, its set is non-empty and some member sphere overlaps s.
  auto check = [&](std::uint16_t bit, const SpheresSoA& set) {
    return (c.mask & bit) && !set.empty() && set.any_collides_sphere(s);
  };
  return check(kSpheresBit, c.spheres) || check(kCapsulesBit, c.capsules.spheres) ||
         check(kCuboidsBit, c.cuboids.spheres) || check(kCylindersBit, c.cylinders.spheres) ||
         check(kPolygonsBit, c.polygons.spheres) || check(kPolytopesBit, c.polytopes.spheres) ||
         check(kPointsBit, c.points.spheres) || check(kSegmentsBit, c.segments.spheres) ||
         check(kPointcloudsBit, c.pointclouds.spheres);
}

namespace {

// The point-cloud members against a query shape: one scan of the clouds' spheres, then each cloud.
bool pointcloud_members_collide(const Collider& c, const AnyShape& q) {
  const auto& coll = c.pointclouds;
  if (coll.items.empty()) return false;
  const bool unbounded =
      std::holds_alternative<Line>(q) || std::holds_alternative<Ray>(q) || std::holds_alternative<Plane>(q);
  if (!unbounded) {
    const std::optional<Sphere> qb = query_bound(q);
    // One scan of the clouds' sphere set decides whether any cloud is tested; once one sphere
    // overlaps, every cloud is tested.
    if (qb && !coll.spheres.any_collides_sphere(*qb)) return false;
  }
  for (const Pointcloud& cloud : coll.items)
    if (std::visit([&](const auto& s) { return collides_plain(s, cloud); }, q)) return true;
  return false;
}

}  // namespace

bool collides(const Collider& c, const AnyShape& q) {
  if (c.mask == 0) return false;
  // qb is empty for lines, rays and planes, and member_prefilter is false for polytope queries.
  const std::optional<Sphere> qb = query_bound(q);
  const bool member_prefilter = query_exact_within_bound(q);

  // Brings the cached index up to date, which may allocate or clone it, before any kind is
  // visited.
  const ColliderIndex& index = index_of(c);

  // The spheres are their own broadphase: a sphere query is the set overlap itself; any other query tests
  // the spheres near it (every sphere for an unbounded query).
  if ((c.mask & kSpheresBit) && !c.spheres.empty()) {
    auto test = [&](std::size_t i) { return collides_plain(c.spheres.slot(i), q); };
    if (std::holds_alternative<Sphere>(q)) {
      // For a sphere query the sphere-set rule is the whole test, so no pair test runs.
      auto overlaps = [&](std::size_t i) { return set_sphere_overlaps(c.spheres.slot(i), *qb); };
      if (index.spheres.visit(*qb, true, overlaps)) return true;
    } else if (qb && member_prefilter) {
      if (index.spheres.visit(*qb, true, test)) return true;
    } else {
      // Without a query bound, or with a polytope query, every stored sphere is tested.
      for (std::size_t i = 0; i < c.spheres.size(); ++i)
        if (test(i)) return true;
    }
  }
  // Kinds run in a fixed order and the first hit returns, so the order changes only how much work
  // is done.
  if ((c.mask & kCapsulesBit) && any_member_collides(c.capsules, index.capsules, q, qb, member_prefilter)) return true;
  if ((c.mask & kCuboidsBit) && any_member_collides(c.cuboids, index.cuboids, q, qb, member_prefilter)) return true;
  if ((c.mask & kCylindersBit) && any_member_collides(c.cylinders, index.cylinders, q, qb, member_prefilter))
    return true;
  if ((c.mask & kPolygonsBit) && any_member_collides(c.polygons, index.polygons, q, qb, member_prefilter))
    return true;
  if ((c.mask & kPolytopesBit) && any_member_collides(c.polytopes, index.polytopes, q, qb, member_prefilter))
    return true;
  if ((c.mask & kPointsBit) && !c.points.items.empty()) {
    // Points are tested as zero-radius spheres.
    auto test = [&](std::size_t i) { return collides_plain(Sphere{c.points.items[i], 0.0f}, q); };
    if (qb) {
      if (index.points.visit(*qb, member_prefilter, test)) return true;
    } else {
      for (std::size_t i = 0; i < c.points.items.size(); ++i)
        if (test(i)) return true;
    }
  }
  if ((c.mask & kSegmentsBit) && any_member_collides(c.segments, index.segments, q, qb, member_prefilter))
    return true;
  // Planes, lines and rays have no sphere sets and are scanned in full.
  if ((c.mask & kPlanesBit) && any_listed_collides(c.planes, q)) return true;
  if ((c.mask & kLinesBit) && any_listed_collides(c.lines, q)) return true;
  if ((c.mask & kRaysBit) && any_listed_collides(c.rays, q)) return true;
  if ((c.mask & kPointcloudsBit) && pointcloud_members_collide(c, q)) return true;
  return false;
}

namespace {

// One of B's point clouds against every kind of A.
bool cloud_against(const Collider& a, const Pointcloud& cloud) {
  // The cloud's member bound stands for the cloud: a bounded kind of a is visited only when its
  // sphere set overlaps it, and then every member of that kind is tested.
  const Sphere pb = member_bound(cloud);
  auto overlaps = [&](std::uint16_t bit, const SpheresSoA& set) {
    return (a.mask & bit) && !set.empty() && set.any_collides_sphere(pb);
  };
  if (overlaps(kSpheresBit, a.spheres))
    for (std::size_t i = 0; i < a.spheres.size(); ++i)
      if (sphere_pointcloud_collides(a.spheres.slot(i), cloud)) return true;
  if (overlaps(kPointsBit, a.points.spheres))
    for (const Vec3f& p : a.points.items)
      if (sphere_pointcloud_collides(Sphere{p, 0.0f}, cloud)) return true;
  auto members = [&](std::uint16_t bit, const auto& coll) {
    if (!overlaps(bit, coll.spheres)) return false;
    for (const auto& m : coll.items)
      if (collides_plain(m, cloud)) return true;
    return false;
  };
  if (members(kCapsulesBit, a.capsules) || members(kCuboidsBit, a.cuboids) || members(kCylindersBit, a.cylinders) ||
      members(kSegmentsBit, a.segments) || members(kPolygonsBit, a.polygons) || members(kPolytopesBit, a.polytopes))
    return true;
  auto listed = [&](const auto& list) {
    for (const auto& m : list)
      if (collides_plain(m, cloud)) return true;
    return false;
  };
  // Unbounded kinds have no set to check and are always tested, as are a's clouds, pairwise.
  if (listed(a.planes) || listed(a.lines) || listed(a.rays)) return true;
  for (const Pointcloud& other : a.pointclouds.items)
    if (pointcloud_pointcloud_collides(other, cloud)) return true;
  return false;
}

int bit_count(std::uint16_t m) { return __builtin_popcount(m); }

}  // namespace

// Tests b's members one at a time as queries against a, after two rejections: the bounding spheres
// must meet, and when either collider holds more than one kind, some kind of one must overlap the
// other's bounding sphere. An infinite bounding radius passes the first check.
bool collides_other(const Collider& a, const Collider& b) {
  if (a.mask == 0 || b.mask == 0) return false;
  {
    const Vec3f d = a.bounding.center - b.bounding.center;
    const float r = a.bounding.radius + b.bounding.radius;
    // Squared compare: centres 5 apart with radii 2 and 2 give 25 > 16, so no contact.
    if (dot(d, d) > r * r) return false;
  }
  if (!(bit_count(a.mask) <= 1 && bit_count(b.mask) <= 1) && !broad_overlaps_any(a, b.bounding) &&
      !broad_overlaps_any(b, a.bounding))
    return false;

  if (!b.spheres.empty()) {
    // A set-against-set scan comes first, then each sphere of b is a query against all of a, which
    // also reaches a's other kinds.
    if (!a.spheres.empty() && b.spheres.any_collides_soa(a.spheres)) return true;
    for (std::size_t i = 0; i < b.spheres.size(); ++i)
      if (collides(a, AnyShape{b.spheres.slot(i)})) return true;
  }
  for (const Vec3f& p : b.points.items)
    if (collides(a, AnyShape{Sphere{p, 0.0f}})) return true;
  auto each = [&](const auto& list) {
    for (const auto& m : list)
      if (collides(a, AnyShape{m})) return true;
    return false;
  };
  if (each(b.capsules.items) || each(b.cuboids.items) || each(b.cylinders.items) || each(b.segments.items) ||
      each(b.polygons.items) || each(b.polytopes.items) || each(b.planes) || each(b.lines) || each(b.rays))
    return true;
  for (const Pointcloud& cloud : b.pointclouds.items)
    if (cloud_against(a, cloud)) return true;
  return false;
}

// ---- stretch ---------------------------------------------------------------------------------------------------

std::optional<Collider> try_stretch(const Collider& c, Vec3f t) {
  if (!c.pointclouds.items.empty()) return std::nullopt;
  Collider r;
  // Routes each piece from stretch into its container: bounded pieces go through push_member so
  // items and spheres stay aligned, spheres go into the set, and a piece of another type is not
  // stored.
  auto put = [&](const AnyShape& piece) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, Sphere>) r.spheres.push(s);
          else if constexpr (std::is_same_v<T, Capsule>) push_member(r.capsules, s);
          else if constexpr (std::is_same_v<T, Cuboid>) push_member(r.cuboids, s);
          else if constexpr (std::is_same_v<T, Cylinder>) push_member(r.cylinders, s);
          else if constexpr (std::is_same_v<T, ConvexPolygon>) push_member(r.polygons, s);
          else if constexpr (std::is_same_v<T, ConvexPolytope>) push_member(r.polytopes, s);
          else if constexpr (std::is_same_v<T, LineSegment>) push_member(r.segments, s);
          else if constexpr (std::is_same_v<T, Plane>) r.planes.push_back(s);
          else if constexpr (std::is_same_v<T, Line>) r.lines.push_back(s);
          else if constexpr (std::is_same_v<T, Ray>) r.rays.push_back(s);
        },
        piece);
  };
  auto sweep = [&](const auto& member) {
    for (const AnyShape& piece : stretch(member, t)) put(piece);
  };
  for (std::size_t i = 0; i < c.spheres.size(); ++i) sweep(c.spheres.slot(i));
  for (const auto& m : c.capsules.items) sweep(m);
  for (const auto& m : c.cuboids.items) sweep(m);
  for (const auto& m : c.cylinders.items) sweep(m);
  for (const auto& m : c.polytopes.items) sweep(m);
  for (const auto& m : c.planes) sweep(m);
  for (const auto& m : c.polygons.items) sweep(m);
  // A point sweeps to the segment from p to p + t, so the result holds no points.
  for (const Vec3f& p : c.points.items) put(LineSegment{p, p + t});
  for (const auto& m : c.lines) sweep(m);
  for (const auto& m : c.rays) sweep(m);
  for (const auto& m : c.segments.items) sweep(m);
  // The bound is folded from the pieces' spheres and mask is set from the non-empty containers;
  // the point and point-cloud bits never appear, because neither kind is produced.
  r.bounding = assembled_bounding(r);
  r.mask = 0;
  if (!r.capsules.items.empty()) r.mask |= kCapsulesBit;
  if (!r.cuboids.items.empty()) r.mask |= kCuboidsBit;
  if (!r.cylinders.items.empty()) r.mask |= kCylindersBit;
  if (!r.planes.empty()) r.mask |= kPlanesBit;
  if (!r.polygons.items.empty()) r.mask |= kPolygonsBit;
  if (!r.polytopes.items.empty()) r.mask |= kPolytopesBit;
  if (!r.spheres.empty()) r.mask |= kSpheresBit;
  if (!r.lines.empty()) r.mask |= kLinesBit;
  if (!r.rays.empty()) r.mask |= kRaysBit;
  if (!r.segments.items.empty()) r.mask |= kSegmentsBit;
  return r;
}

}  // namespace tarnwick::collision
