/*
 * Writes a collider as one record of twelve keyed entries, one per kind, and reads it back. The
 * points are written as bare vectors and every other member as its own record. The sphere set is
 * stored as a single record rather than a list. Decoding fills a local collider and rebuilds what
 * is not stored before handing it over.
 */
#include "collision/collider/collider_state.hpp"

#include <array>

#include "collision/collider/spheres_state.hpp"
#include "collision/pointcloud/pointcloud_state.hpp"
#include "collision/polytope.hpp"
#include "collision/shape_state.hpp"

namespace tarnwick::collision {

using persistence::Node;
using persistence::StateWriter;

namespace {

// Field names in write order; their positions are the case numbers in decode_state, so reordering
// one without the other misreads fields.
constexpr std::array<std::string_view, 12> kFields{"capsules", "cuboids", "cylinders", "planes",
                                                   "polygons", "polytopes", "points",   "spheres",
                                                   "lines",    "rays",     "segments", "pointclouds"};
constexpr persistence::RecordLayout kLayout{"ColliderHelper", "struct ColliderHelper with 12 elements",
                                            std::span<const std::string_view>(kFields.data(), kFields.size())};

template <class T>
void write_list(StateWriter& w, std::string_view key, const std::vector<T>& items) {
  w.key(key);
  w.begin_list();
  for (const T& item : items) {
    // Points are plain Vec3f with no record form of their own, so they go through the vector
    // writer.
    if constexpr (std::is_same_v<T, Vec3f>)
      write_vec3f(w, item);
    else
      write_record(w, item);
  }
  w.end_list();
}

template <class T>
void read_list(Node n, std::vector<T>* out) {
  const persistence::Sequence seq = persistence::read_list(n);
  // Cleared first, so a field that appears twice keeps only its last list instead of
  // concatenating.
  out->clear();
  out->reserve(seq.size());
  for (Node item : seq) {
    T value{};
    if constexpr (std::is_same_v<T, Vec3f>)
      value = read_vec3f(item);
    else
      read_record(item, &value);
    out->push_back(std::move(value));
  }
}

}  // namespace

void write_collider(StateWriter& w, const Collider& c) {
  w.begin_record();
  write_list(w, "capsules", c.capsules.items);
  write_list(w, "cuboids", c.cuboids.items);
  write_list(w, "cylinders", c.cylinders.items);
  write_list(w, "planes", c.planes);
  write_list(w, "polygons", c.polygons.items);
  write_list(w, "polytopes", c.polytopes.items);
  write_list(w, "points", c.points.items);
  w.key("spheres");
  write_record(w, c.spheres);
  write_list(w, "lines", c.lines);
  write_list(w, "rays", c.rays);
  write_list(w, "segments", c.segments.items);
  write_list(w, "pointclouds", c.pointclouds.items);
  w.end_record();
}

std::string encode_state(const Collider& c) {
  StateWriter w;
  write_collider(w, c);
  return w.finish();
}

void encode_state(const Collider& c, persistence::StateBuffer& out) {
  StateWriter w(out);
  write_collider(w, c);
  w.finish();
}

// Returns the decoder's failure message, or none on success; `out` is assigned only on success, so
// a failed decode leaves it as it was.
std::optional<std::string> decode_state(std::string_view bytes, Collider* out) {
  Collider c;
  auto failure = persistence::decode_state(bytes, [&](Node root) {
    persistence::read_record(root, kLayout, [&](std::size_t field, Node v) {
      switch (field) {
        case 0: read_list(v, &c.capsules.items); break;
        case 1: read_list(v, &c.cuboids.items); break;
        case 2: read_list(v, &c.cylinders.items); break;
        case 3: read_list(v, &c.planes); break;
        case 4: read_list(v, &c.polygons.items); break;
        case 5: read_list(v, &c.polytopes.items); break;
        case 6: read_list(v, &c.points.items); break;
        // Field 7 is the sphere set, read as a single record rather than a list of members.
        case 7: read_record(v, &c.spheres); break;
        case 8: read_list(v, &c.lines); break;
        case 9: read_list(v, &c.rays); break;
        case 10: read_list(v, &c.segments.items); break;
        case 11: read_list(v, &c.pointclouds.items); break;
      }
    });
  });
  if (failure) return failure;
  // Only member lists and the sphere set were read, so the other sphere sets, mask and bounding
  // sphere must be rebuilt here; otherwise the mask stays 0 and queries skip every kind.
  assemble_restored(c);
  *out = std::move(c);
  return std::nullopt;
}

}  // namespace tarnwick::collision
