/*
 * Writes each shape record as a keyed record of its stored fields through StateWriter, and reads
 * it back through persistence::read_record with a RecordLayout that carries the record name, a
 * count text and the field-name array. The read callback gets a field index, and each switch or
 * ternary here maps indices in the order of that layout's array, which is also the order the
 * writer emits keys. Capsule and Cylinder share the axis helpers and field list, and Line and Ray
 * share the origin/dir ones. Vectors go out as three-element f32 tuples.
 */
#include "collision/shape_state.hpp"

#include <array>

namespace tarnwick::collision {

using persistence::Node;
using persistence::RecordLayout;
using persistence::StateWriter;

namespace {

// The expected-form text passed to read_f32_tuple when a vector is read.
constexpr const char* kVec3Expect = "a sequence of 3 f32 values";

void write_f32(StateWriter& w, std::string_view key, float v) {
  w.key(key);
  w.f32(v);
}
void write_v3(StateWriter& w, std::string_view key, Vec3f v) {
  w.key(key);
  write_vec3f(w, v);
}
void write_bool(StateWriter& w, std::string_view key, bool v) {
  w.key(key);
  w.boolean(v);
}

// The RecordLayout spans the array's storage without copying it, so each field array is a
// namespace-scope constexpr that outlives every static layout built from it.
template <std::size_t N>
constexpr RecordLayout layout(const char* name, const char* count_text, const std::array<std::string_view, N>& f) {
  return RecordLayout{name, count_text, std::span<const std::string_view>(f.data(), N)};
}

constexpr std::array<std::string_view, 2> kSphereFields{"center", "radius"};
// Includes the derived rdv and z_aligned, so they round-trip as stored instead of being recomputed
// from dir. Indices 0 to 4 here must match the cases in read_axis.
constexpr std::array<std::string_view, 5> kAxisFields{"p1", "dir", "radius", "rdv", "z_aligned"};
constexpr std::array<std::string_view, 4> kCuboidFields{"center", "axes", "half_extents", "axis_aligned"};
constexpr std::array<std::string_view, 2> kPlaneFields{"normal", "d"};
constexpr std::array<std::string_view, 2> kLineFields{"origin", "dir"};
constexpr std::array<std::string_view, 2> kSegmentFields{"start", "end"};

void write_axis(StateWriter& w, const AxisShape& r) {
  w.begin_record();
  write_v3(w, "p1", r.p1);
  write_v3(w, "dir", r.dir);
  write_f32(w, "radius", r.radius);
  write_f32(w, "rdv", r.rdv);
  write_bool(w, "z_aligned", r.z_aligned);
  w.end_record();
}
// Field indices follow kAxisFields: 0 p1, 1 dir, 2 radius, 3 rdv, 4 z_aligned.
void read_axis(Node n, const RecordLayout& l, AxisShape* out) {
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    switch (field) {
      case 0: out->p1 = read_vec3f(v); break;
      case 1: out->dir = read_vec3f(v); break;
      case 2: out->radius = persistence::read_f32(v); break;
      case 3: out->rdv = persistence::read_f32(v); break;
      case 4: out->z_aligned = persistence::read_bool(v); break;
    }
  });
}

template <class T>
void write_origin_dir(StateWriter& w, const T& r) {
  w.begin_record();
  write_v3(w, "origin", r.origin);
  write_v3(w, "dir", r.dir);
  w.end_record();
}
template <class T>
void read_origin_dir(Node n, const RecordLayout& l, T* out) {
  // Any index other than 0 lands in dir, which relies on the layout listing exactly origin then
  // dir.
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    (field == 0 ? out->origin : out->dir) = read_vec3f(v);
  });
}

}  // namespace

// Always x, y, z in that order. read_vec3f asks for exactly three values back.
void write_vec3f(StateWriter& w, Vec3f v) {
  w.begin_tuple();
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
  w.end_tuple();
}
Vec3f read_vec3f(Node n) {
  float v[3];
  persistence::read_f32_tuple(n, 3, kVec3Expect, v);
  return {v[0], v[1], v[2]};
}

void write_record(StateWriter& w, const Sphere& r) {
  w.begin_record();
  write_v3(w, "center", r.center);
  write_f32(w, "radius", r.radius);
  w.end_record();
}
void read_record(Node n, Sphere* out) {
  // Built once on first use. The count text matches the two names in kSphereFields.
  static constexpr RecordLayout l = layout("Sphere", "struct Sphere with 2 elements", kSphereFields);
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    if (field == 0)
      out->center = read_vec3f(v);
    else
      out->radius = persistence::read_f32(v);
  });
}

void write_record(StateWriter& w, const Capsule& r) { write_axis(w, r); }
void read_record(Node n, Capsule* out) {
  static constexpr RecordLayout l = layout("Capsule", "struct Capsule with 5 elements", kAxisFields);
  read_axis(n, l, out);
}
void write_record(StateWriter& w, const Cylinder& r) { write_axis(w, r); }
void read_record(Node n, Cylinder* out) {
  static constexpr RecordLayout l = layout("Cylinder", "struct Cylinder with 5 elements", kAxisFields);
  read_axis(n, l, out);
}

// axes is one tuple that holds three vector tuples, so it nests two levels deep.
void write_record(StateWriter& w, const Cuboid& r) {
  w.begin_record();
  write_v3(w, "center", r.center);
  w.key("axes");
  w.begin_tuple();
  for (const Vec3f& a : r.axes) write_vec3f(w, a);
  w.end_tuple();
  write_v3(w, "half_extents", r.half_extents);
  write_bool(w, "axis_aligned", r.axis_aligned);
  w.end_record();
}
void read_record(Node n, Cuboid* out) {
  static constexpr RecordLayout l = layout("Cuboid", "struct Cuboid with 4 elements", kCuboidFields);
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    switch (field) {
      case 0: out->center = read_vec3f(v); break;
      case 1:
        // Calls the lambda once for each index 0 to 2, which fills all three entries of out->axes.
        persistence::read_fixed(v, 3, "an array of length 3",
                                [&](std::size_t i, Node axis) { out->axes[i] = read_vec3f(axis); });
        break;
      case 2: out->half_extents = read_vec3f(v); break;
      case 3: out->axis_aligned = persistence::read_bool(v); break;
    }
  });
}

void write_record(StateWriter& w, const Plane& r) {
  w.begin_record();
  write_v3(w, "normal", r.normal);
  write_f32(w, "d", r.d);
  w.end_record();
}
void read_record(Node n, Plane* out) {
  static constexpr RecordLayout l = layout("Plane", "struct Plane with 2 elements", kPlaneFields);
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    if (field == 0)
      out->normal = read_vec3f(v);
    else
      out->d = persistence::read_f32(v);
  });
}

void write_record(StateWriter& w, const Line& r) { write_origin_dir(w, r); }
void read_record(Node n, Line* out) {
  static constexpr RecordLayout l = layout("Line", "struct Line with 2 elements", kLineFields);
  read_origin_dir(n, l, out);
}
void write_record(StateWriter& w, const Ray& r) { write_origin_dir(w, r); }
void read_record(Node n, Ray* out) {
  // Reuses kLineFields, so a Ray differs from a Line only by the record name in its layout.
  static constexpr RecordLayout l = layout("Ray", "struct Ray with 2 elements", kLineFields);
  read_origin_dir(n, l, out);
}

void write_record(StateWriter& w, const LineSegment& r) {
  w.begin_record();
  write_v3(w, "start", r.start);
  write_v3(w, "end", r.end);
  w.end_record();
}
// Index 0 is start and any other index is end, in the order of kSegmentFields.
void read_record(Node n, LineSegment* out) {
  static constexpr RecordLayout l = layout("LineSegment", "struct LineSegment with 2 elements", kSegmentFields);
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    (field == 0 ? out->start : out->end) = read_vec3f(v);
  });
}

}  // namespace tarnwick::collision
