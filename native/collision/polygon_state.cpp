// Pickle state of a convex polygon: all nine stored fields, the cached ones included, written in declaration
// order and read back exactly as stored. Nothing is re-derived or cross-checked on load; the tests bound
// every scan by the list they read, so lists of differing lengths cannot lead outside storage.
#include <array>
#include <string_view>

#include "collision/shape_state.hpp"

namespace tarnwick::collision {

using persistence::Node;
using persistence::RecordLayout;
using persistence::StateWriter;

namespace {

// Passed to read_f32_tuple as the expected shape of each item in the two-float lists.
constexpr const char* kPairExpect = "an array of length 2";
// The field names in the order write_record emits them; read_record's switch picks a case by
// position in this array, so the two must keep the same order.
constexpr std::array<std::string_view, 9> kPolygonFields{
    "center", "normal", "u_axis", "v_axis", "vertices_2d", "vertices_3d", "edge_normals_2d", "edge_offsets_2d",
    "bounding_radius"};

// Each Vec2f becomes a two-float tuple inside one list under the given key; vertices_2d and
// edge_normals_2d share this form.
void write_pairs(StateWriter& w, std::string_view key, const std::vector<Vec2f>& pairs) {
  w.key(key);
  w.begin_list();
  for (const Vec2f& q : pairs) {
    w.begin_tuple();
    w.f32(q.x);
    w.f32(q.y);
    w.end_tuple();
  }
  w.end_list();
}
// The reverse of write_pairs: an empty list gives an empty vector, and each item must be a tuple
// of exactly two floats.
std::vector<Vec2f> read_pairs(Node n) {
  const persistence::Sequence items = persistence::read_list(n);
  std::vector<Vec2f> out;
  out.reserve(items.size());
  for (Node item : items) {
    float v[2];
    persistence::read_f32_tuple(item, 2, kPairExpect, v);
    out.push_back(Vec2f{v[0], v[1]});
  }
  return out;
}

}  // namespace

// The cached corners, edges and radius are written next to the 2-D corners, so reading them back
// needs no re-derivation.
void write_record(StateWriter& w, const ConvexPolygon& r) {
  const PolygonData& d = *r;
  w.begin_record();
  w.key("center");
  write_vec3f(w, d.center);
  w.key("normal");
  write_vec3f(w, d.normal);
  w.key("u_axis");
  write_vec3f(w, d.u_axis);
  w.key("v_axis");
  write_vec3f(w, d.v_axis);
  write_pairs(w, "vertices_2d", d.vertices_2d);
  w.key("vertices_3d");
  w.begin_list();
  for (const Vec3f& v : d.vertices_3d) write_vec3f(w, v);
  w.end_list();
  write_pairs(w, "edge_normals_2d", d.edge_normals_2d);
  w.key("edge_offsets_2d");
  // The offsets are plain floats, so they go out as one flat list rather than as tuples.
  w.f32_list(d.edge_offsets_2d.data(), d.edge_offsets_2d.size());
  w.key("bounding_radius");
  w.f32(d.bounding_radius);
  w.end_record();
}

void read_record(Node n, ConvexPolygon* out) {
  static constexpr RecordLayout l{"ConvexPolygon", "struct ConvexPolygon with 9 elements",
                                  std::span<const std::string_view>(kPolygonFields.data(), kPolygonFields.size())};
  PolygonData d{};
  // The callback receives each field's position in kPolygonFields together with its node.
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    switch (field) {
      case 0: d.center = read_vec3f(v); break;
      case 1: d.normal = read_vec3f(v); break;
      case 2: d.u_axis = read_vec3f(v); break;
      case 3: d.v_axis = read_vec3f(v); break;
      case 4: d.vertices_2d = read_pairs(v); break;
      case 5: {
        const persistence::Sequence items = persistence::read_list(v);
        // Clearing first means this list holds only this node's items, even if the case runs more
        // than once.
        d.vertices_3d.clear();
        d.vertices_3d.reserve(items.size());
        for (Node item : items) d.vertices_3d.push_back(read_vec3f(item));
        break;
      }
      case 6: d.edge_normals_2d = read_pairs(v); break;
      case 7: d.edge_offsets_2d = persistence::read_f32_list(v); break;
      case 8: d.bounding_radius = persistence::read_f32(v); break;
    }
  });
  *out = ConvexPolygon(std::move(d));
}

}  // namespace tarnwick::collision
