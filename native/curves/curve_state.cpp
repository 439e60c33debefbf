/*
 * Converts the curve records and Interval and Nearest to and from the persistence pickle form.
 * Each writer emits one record whose keys follow the order of the matching field-name array. Each
 * reader passes a RecordLayout built from that array to persistence::read_record, whose callback
 * receives the field index and its node. Bézier kinds read a fixed-length point list, while
 * splines and polylines read a list of any length through one shared helper.
 */
#include "curves/curve_state.hpp"

#include <array>
#include <span>

#include "collision/shape_state.hpp"

namespace tarnwick::curves {

using collision::read_vec3f;
using collision::write_vec3f;
using persistence::Node;
using persistence::RecordLayout;
using persistence::StateWriter;

namespace {

// Field names in record order; a reader's callback index is a position in one of these arrays, so
// reordering an entry changes which member a field fills.
constexpr std::array<std::string_view, 2> kIntervalFields{"min", "max"};
constexpr std::array<std::string_view, 3> kNearestFields{"t", "point", "dist_sq"};
constexpr std::array<std::string_view, 1> kPointsFields{"points"};

template <std::size_t N>
constexpr RecordLayout layout(const char* name, const char* count_text, const std::array<std::string_view, N>& f) {
  return RecordLayout{name, count_text, std::span<const std::string_view>(f.data(), N)};
}

// Every curve kind writes one record with a single points key holding its points in stored order,
// whether they sit in a fixed array or a vector.
template <class Points>
void write_points_record(StateWriter& w, const Points& points) {
  w.begin_record();
  w.key("points");
  w.begin_list();
  for (const Vec3f& p : points) write_vec3f(w, p);
  w.end_list();
  w.end_record();
}

template <int N>
void read_bezier(Node n, Bezier<N>* out) {
  static constexpr RecordLayout l = layout("Bezier", "struct Bezier with 1 element", kPointsFields);
  // Only Bezier<3> and Bezier<4> are instantiated here, so any N other than 3 gets the length-4
  // text.
  static constexpr const char* kExpect = N == 3 ? "an array of length 3" : "an array of length 4";
  persistence::read_record(n, l, [&](std::size_t, Node v) {
    persistence::read_fixed(v, N, kExpect, [&](std::size_t i, Node p) { out->points[i] = read_vec3f(p); });
  });
}

template <class T>
void read_point_list(Node n, const RecordLayout& l, T* out) {
  persistence::read_record(n, l, [&](std::size_t, Node v) {
    const persistence::Sequence items = persistence::read_list(v);
    // Cleared first so points already in *out do not survive the read.
    out->points.clear();
    out->points.reserve(items.size());
    for (Node p : items) out->points.push_back(read_vec3f(p));
  });
}

}  // namespace

void write_record(StateWriter& w, const Interval& r) {
  w.begin_record();
  w.key("min");
  w.f32(r.min);
  w.key("max");
  w.f32(r.max);
  w.end_record();
}
void read_record(Node n, Interval* out) {
  static constexpr RecordLayout l = layout("Interval", "struct Interval with 2 elements", kIntervalFields);
  // Index 0 is min and any other index is max, following kIntervalFields.
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    (field == 0 ? out->min : out->max) = persistence::read_f32(v);
  });
}

void write_record(StateWriter& w, const Nearest& r) {
  w.begin_record();
  w.key("t");
  w.f32(r.t);
  w.key("point");
  write_vec3f(w, r.point);
  w.key("dist_sq");
  w.f32(r.dist_sq);
  w.end_record();
}
void read_record(Node n, Nearest* out) {
  static constexpr RecordLayout l = layout("Nearest", "struct Nearest with 3 elements", kNearestFields);
  persistence::read_record(n, l, [&](std::size_t field, Node v) {
    // The cases follow kNearestFields: 0 is t, 1 is point, 2 is dist_sq.
    switch (field) {
      case 0: out->t = persistence::read_f32(v); break;
      case 1: out->point = read_vec3f(v); break;
      case 2: out->dist_sq = persistence::read_f32(v); break;
    }
  });
}

void write_record(StateWriter& w, const QuadraticBezier& r) { write_points_record(w, r.points); }
void read_record(Node n, QuadraticBezier* out) { read_bezier(n, out); }
void write_record(StateWriter& w, const CubicBezier& r) { write_points_record(w, r.points); }
void read_record(Node n, CubicBezier* out) { read_bezier(n, out); }

void write_record(StateWriter& w, const Spline& r) { write_points_record(w, r.points); }
void read_record(Node n, Spline* out) {
  static constexpr RecordLayout l = layout("Spline", "struct Spline with 1 element", kPointsFields);
  read_point_list(n, l, out);
}
void write_record(StateWriter& w, const Polyline& r) { write_points_record(w, r.points); }
void read_record(Node n, Polyline* out) {
  static constexpr RecordLayout l = layout("Polyline", "struct Polyline with 1 element", kPointsFields);
  read_point_list(n, l, out);
}

}  // namespace tarnwick::curves
