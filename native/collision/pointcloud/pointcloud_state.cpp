/*
 * Writes a point cloud to a persistence record and reads it back. The record holds the whole tree,
 * the spheres, the point radius, the radius range and the transform, with field order fixed by the
 * layout arrays. Reading dispatches on each field's position in those layouts. The tree is then
 * checked with `check_restored` before it is accepted. The shape-scan blocks are never written, so
 * a restored record starts with an empty cache that is filled on first use.
 */
#include "collision/pointcloud/pointcloud_state.hpp"

#include <array>
#include <string>
#include <string_view>

#include "collision/collider/spheres_state.hpp"

namespace tarnwick::collision {

using persistence::Node;
using persistence::RecordLayout;
using persistence::StateWriter;

namespace {

template <std::size_t N>
constexpr RecordLayout layout(const char* name, const char* count_text, const std::array<std::string_view, N>& f) {
  return RecordLayout{name, count_text, std::span<const std::string_view>(f.data(), N)};
}

// A field's index in this array is the case number in the matching read switch, and `write_record`
// emits the fields in the same order. Reordering one side alone would misread the fields.
constexpr std::array<std::string_view, 5> kCloudFields{"tree", "spheres", "point_radius", "r_range",
                                                       "inverse_transform"};
constexpr std::array<std::string_view, 6> kCaptFields{"tests", "aabbs", "starts", "afforded", "r_point",
                                                      "lanes_log2"};
constexpr std::array<std::string_view, 2> kAabbFields{"lo", "hi"};
constexpr RecordLayout kCloudLayout = layout("Pointcloud", "struct Pointcloud with 5 elements", kCloudFields);
constexpr RecordLayout kCaptLayout = layout("CaptData", "struct CaptData with 6 elements", kCaptFields);
constexpr RecordLayout kAabbLayout = layout("AabbData", "struct AabbData with 2 elements", kAabbFields);

void write_float_list(StateWriter& w, const float* v, std::size_t n) { w.f32_list(v, n); }
void write_corner(StateWriter& w, std::string_view key, Vec3f v) {
  w.key(key);
  const float c[3] = {v.x, v.y, v.z};
  write_float_list(w, c, 3);
}

void write_capt(StateWriter& w, const Capt& t) {
  // This is a size hint given before writing. It counts the floats (the tests, six per box and all
  // the afforded arrays) plus five per start.
  std::size_t floats = t.tests.size() + 6 * t.aabbs.size();
  for (const AlignedFloats& a : t.afforded) floats += a.size();
  w.expect_more(StateWriter::kFloatBytes * floats + 5 * t.starts.size());
  w.begin_record();
  w.key("tests");
  write_float_list(w, t.tests.data(), t.tests.size());
  w.key("aabbs");
  w.begin_list();
  // Each box is written as a record with a three-float "lo" corner and a three-float "hi" corner,
  // in the kAabbFields order.
  for (const Aabb& b : t.aabbs) {
    w.begin_record();
    write_corner(w, "lo", b.lo);
    write_corner(w, "hi", b.hi);
    w.end_record();
  }
  w.end_list();
  w.key("starts");
  w.begin_list();
  for (std::uint32_t s : t.starts) w.u32(s);
  w.end_list();
  w.key("afforded");
  w.begin_list();
  for (const AlignedFloats& a : t.afforded) write_float_list(w, a.data(), a.size());
  w.end_list();
  w.key("r_point");
  w.f32(t.r_point);
  w.key("lanes_log2");
  w.u32(t.lanes_log2);
  w.end_record();
}

Vec3f read_corner(Node n) {
  float v[3];
  persistence::read_f32_tuple(n, 3, "an array of length 3", v);
  return {v[0], v[1], v[2]};
}

Capt read_capt(Node n) {
  Capt t;
  // The afforded arrays are held as plain vectors until the whole record is read. Their alignment
  // depends on lanes_log2, which comes after them in the field order.
  std::vector<std::vector<float>> afforded;
  persistence::read_record(n, kCaptLayout, [&](std::size_t field, Node v) {
    switch (field) {
      case 0: t.tests = persistence::read_f32_list(v); break;
      case 1:
        persistence::read_list(v, [&](Node item) {
          Aabb b{};
          persistence::read_record(item, kAabbLayout, [&](std::size_t f, Node corner) {
            (f == 0 ? b.lo : b.hi) = read_corner(corner);
          });
          t.aabbs.push_back(b);
        });
        break;
      case 2: persistence::read_list(v, [&](Node item) { t.starts.push_back(persistence::read_u32(item)); }); break;
      case 3: persistence::read_list(v, [&](Node item) { afforded.push_back(persistence::read_f32_list(item)); }); break;
      case 4: t.r_point = persistence::read_f32(v); break;
      case 5: t.lanes_log2 = persistence::read_u32(v); break;
    }
  });
  // The tree has exactly three afforded slots, filled by the loop below, so any other count is
  // rejected before indexing.
  if (afforded.size() != 3)
    persistence::fail_decoding("expected 3 afforded arrays, got " + std::to_string(afforded.size()));
  const std::size_t alignment = afforded_alignment(t.lanes_log2);
  // An alignment of zero is how `afforded_alignment` reports a lanes_log2 it cannot serve.
  if (alignment == 0)
    persistence::fail_decoding("lanes_log2 " + std::to_string(t.lanes_log2) +
                               " asks for an alignment of the afforded arrays that cannot be honoured");
  for (int k = 0; k < 3; ++k) t.afforded[k] = AlignedFloats(afforded[k], alignment);
  // The assembled tree is refused when the check returns a message.
  if (auto failure = check_restored(t)) persistence::fail_decoding(*failure);
  return t;
}

}  // namespace

void write_record(StateWriter& w, const Pointcloud& c) {
  w.begin_record();
  w.key("tree");
  write_capt(w, c->capt());
  w.key("spheres");
  write_record(w, c->points());
  w.key("point_radius");
  w.f32(c->point_radius);
  w.key("r_range");
  w.begin_tuple();
  w.f32(c->r_min);
  w.f32(c->r_max);
  w.end_tuple();
  w.key("inverse_transform");
  // A transform is written as nine matrix floats, column by column, then three translation floats.
  // An absent transform is written as none.
  if (const auto& a = c->inverse_transform) {
    w.begin_tuple();
    for (const Vec3f& col : a->m.cols) {
      w.f32(col.x);
      w.f32(col.y);
      w.f32(col.z);
    }
    w.f32(a->t.x);
    w.f32(a->t.y);
    w.f32(a->t.z);
    w.end_tuple();
  } else {
    w.none();
  }
  w.end_record();
}

void read_record(Node n, Pointcloud* out) {
  // The fresh record gets its own empty block cache from the member initializer. Shape queries
  // therefore build the blocks through `point_blocks` on first use.
  PointcloudData d;
  persistence::read_record(n, kCloudLayout, [&](std::size_t field, Node v) {
    switch (field) {
      case 0: d.tree = std::make_shared<const Capt>(read_capt(v)); break;
      case 1: {
        SpheresSoA s;
        read_record(v, &s);
        d.spheres = std::make_shared<const SpheresSoA>(std::move(s));
        break;
      }
      case 2: d.point_radius = persistence::read_f32(v); break;
      case 3: {
        float r[2];
        persistence::read_f32_tuple(v, 2, "a tuple of size 2", r);
        d.r_min = r[0];
        d.r_max = r[1];
        break;
      }
      case 4:
        if (persistence::is_none(v)) {
          d.inverse_transform.reset();
        } else {
          float a[12];
          persistence::read_f32_tuple(v, 12, "a sequence of 12 f32values", a);
          // The twelve floats are read back in the order `write_record` wrote them, columns first,
          // then the translation.
          d.inverse_transform = Affine3f{{{{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}}},
                                         {a[9], a[10], a[11]}};
        }
        break;
    }
  });
  *out = Pointcloud(std::move(d));
}

}  // namespace tarnwick::collision
