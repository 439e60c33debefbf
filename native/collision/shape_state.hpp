// Pickle states of the shape records: each record is written as a dict of its stored fields (derived ones
// included) and read back from the dict or sequence form without recomputing anything. The field writers
// and readers are exposed so that records nesting a shape record (a polytope's box, a collider's lists)
// reuse them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "collision/convex.hpp"
#include "collision/shapes.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::collision {

void write_vec3f(persistence::StateWriter& w, Vec3f v);
Vec3f read_vec3f(persistence::Node n);

#define TARNWICK_SHAPE_STATE(T)                                      \
  void write_record(persistence::StateWriter& w, const T& r);        \
  void read_record(persistence::Node n, T* out);
TARNWICK_SHAPE_STATE(Sphere)
TARNWICK_SHAPE_STATE(Capsule)
TARNWICK_SHAPE_STATE(Cylinder)
TARNWICK_SHAPE_STATE(Cuboid)
TARNWICK_SHAPE_STATE(Plane)
TARNWICK_SHAPE_STATE(Line)
TARNWICK_SHAPE_STATE(Ray)
TARNWICK_SHAPE_STATE(LineSegment)
TARNWICK_SHAPE_STATE(ConvexPolygon)  // polygon_state.cpp
#undef TARNWICK_SHAPE_STATE

template <class T>
std::string encode_state(const T& r) {
  persistence::StateWriter w;
  write_record(w, r);
  return w.finish();
}
template <class T>
void encode_state(const T& r, persistence::StateBuffer& out) {
  persistence::StateWriter w(out);
  write_record(w, r);
  w.finish();
}
// nullopt with *out filled, or the failure description.
template <class T>
std::optional<std::string> decode_state(std::string_view bytes, T* out) {
  return persistence::decode_state(bytes, [&](persistence::Node root) { read_record(root, out); });
}

}  // namespace tarnwick::collision
