// The point-cloud shape: a handle to the cloud's record (its point tree, its points as a sphere set, the
// query-radius range it was built for, the point radius and an optional world-to-cloud transform).
//
// Moving a cloud only composes the transform; the tree is built once (and again only by `scaled`). The
// tree and the sphere set never change once built, so clouds that differ only in their transform share
// them, which is indistinguishable from copying.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "collision/collider/spheres_soa.hpp"
#include "collision/pointcloud/capt.hpp"
#include "collision/pointcloud/point_blocks.hpp"
#include "collision/shared_record.hpp"

namespace tarnwick::collision {

// The blocks of a cloud's points for shape scans: made by the build, or on the first shape query of a
// restored cloud. Clouds that share their sphere set share this too.
struct LazyPointBlocks {
  std::once_flag made;
  PointBlocks blocks;
};

struct PointcloudData {
  std::optional<Affine3f> inverse_transform;  // world to the cloud's own coordinates; absent = identity
  std::shared_ptr<const Capt> tree;           // over the points in own coordinates
  std::shared_ptr<const SpheresSoA> spheres;  // the input points in input order, radius point_radius
  float r_min = 0.0f, r_max = 0.0f;           // the query radii the tree was built for
  float point_radius = 0.0f;
  std::shared_ptr<LazyPointBlocks> blocks = std::make_shared<LazyPointBlocks>();  // not part of the state

  const Capt& capt() const { return *tree; }
  const SpheresSoA& points() const { return *spheres; }
  // The points of `spheres` in blocks (made here on first use when the build did not make them).
  const PointBlocks& point_blocks() const;
};

struct Pointcloud : Shared<PointcloudData> {
  using Shared::Shared;
};

// Builds the tree and the sphere set. A non-finite coordinate, or lists beyond what the tree can index,
// throw InternalError "index type I must be able to support all points in CAPT during construction: "
// followed by NonFinite or TooManyPoints.
// `options` chooses the threads and observes the list sizes (its limit and leaf order are the builder's own).
Pointcloud make_pointcloud(std::span<const Vec3f> points, float r_min, float r_max, float point_radius,
                           const CaptBuildOptions& options = {});
// The query-radius range taken from the data: (smallest |p|, largest |p| + point_radius), norms in single
// precision; (0, point_radius) for no points.
Pointcloud make_pointcloud_ranged_by_norms(std::span<const Vec3f> points, float point_radius,
                                           const CaptBuildOptions& options = {});

// ---- single-precision transform algebra ------------------------------------------------------------------

// Inverse by cofactors and determinant (non-finite for a singular matrix).
Mat3f inverse(const Mat3f& m);
Affine3f inverse(const Affine3f& a);
// Apply b, then a.
Affine3f compose(const Affine3f& a, const Affine3f& b);
// The rotation matrix of a quaternion (not normalised).
Mat3f mat3_from_quat(const Quatf& q);

// ---- moves and bounds ------------------------------------------------------------------------------------

Pointcloud translated(const Pointcloud& c, Vec3f offset);
Pointcloud rotated(const Pointcloud& c, const Mat3f& m);
Pointcloud rotated(const Pointcloud& c, const Quatf& q);
Pointcloud transformed(const Pointcloud& c, const Affine3f& a);
// Rebuilds the tree from the scaled points (moved back to world coordinates when the cloud was moved).
Pointcloud scaled(const Pointcloud& c, float f, const CaptBuildOptions& options = {});

// In the cloud's own coordinates: the transform is not applied.
Cuboid aabb(const Pointcloud& c);
Cuboid obb(const Pointcloud& c);
Sphere broadphase(const Pointcloud& c);

// Point radius and live spheres within eps; tree, range and transform are not compared.
bool abs_diff_eq(const Pointcloud& a, const Pointcloud& b, float eps);

}  // namespace tarnwick::collision
