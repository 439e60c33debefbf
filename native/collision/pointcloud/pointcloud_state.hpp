// The pickle record of a point cloud: the whole tree (CaptData with its AabbData boxes), the sphere set,
// the point radius, the query-radius range and the optional transform. Loading keeps the stored tree
// without rebuilding it, but refuses a tree whose indices would lead a query outside its arrays.
#pragma once
#include "collision/pointcloud/pointcloud.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::collision {

void write_record(persistence::StateWriter& w, const Pointcloud& c);
void read_record(persistence::Node n, Pointcloud* out);

}  // namespace tarnwick::collision
