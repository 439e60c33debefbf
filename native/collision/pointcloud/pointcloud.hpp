// The point-cloud shape: a handle to the cloud's record (its point tree, its points as a sphere set, the
// query-radius range it was built for, the point radius and an optional world-to-cloud transform).
#pragma once
#include "collision/shared_record.hpp"

namespace tarnwick::collision {

struct PointcloudData;

struct Pointcloud : Shared<PointcloudData> {
  using Shared::Shared;
};

}  // namespace tarnwick::collision
