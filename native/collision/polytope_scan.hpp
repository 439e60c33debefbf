// The plane-against-vertices scan of the polytope tests: does some plane have every vertex strictly on its
// outer side (the smallest n.v above d)? The scalar definition takes one plane at a time; the 4-lane kernel
// takes four planes per pass (two passes interleaved), each lane running the scalar operations in the same
// order, with a minimum that skips NaN products as the scalar comparison does, so both give the same answer.
// The 4-lane kernel uses SSE, which every x86-64 has; elsewhere the scalar one serves.
#pragma once
#include <cstddef>

#include "collision/shapes.hpp"

namespace tarnwick::collision {

bool some_plane_separates_scalar(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                                 std::size_t vertex_count);

#if defined(__SSE2__)
bool some_plane_separates_w4(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                             std::size_t vertex_count);
inline bool some_plane_separates(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                                 std::size_t vertex_count) {
  return some_plane_separates_w4(planes, plane_count, vertices, vertex_count);
}
#else
inline bool some_plane_separates(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                                 std::size_t vertex_count) {
  return some_plane_separates_scalar(planes, plane_count, vertices, vertex_count);
}
#endif

}  // namespace tarnwick::collision
