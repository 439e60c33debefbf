// The Python class ConvexPolygon.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"
#include "collision/polygon.hpp"

namespace tarnwick::py {

using collision::ConvexPolygon;
using collision::PolygonData;
using vm::Vec2f;
using vm::Vec3f;

namespace {

// One corner in plane coordinates: a sequence of exactly two floats, narrowed.
bool to_corner_2d(PyObject* o, Vec2f* out) {
  // Each component is read as a double and only then narrowed to float, so the same conversion
  // serves every corner; on a failed read nothing is written to out.
  double v[2];
  if (!to_doubles(o, 2, v)) return false;
  *out = Vec2f{vm::narrow(v[0]), vm::narrow(v[1])};
  return true;
}

// The corners of a polygon: the list kind over two-float sequences.
struct Corners2d {
  std::vector<Vec2f> points;
};
// Every list item goes through to_corner_2d, so a corner with any count other than two coordinates
// makes the whole list conversion fail.
bool to_corners_2d(PyObject* o, Corners2d* out) { return to_list_of(o, to_corner_2d, &out->points); }

}  // namespace

// Lets Corners2d stand as a parameter type of wrapped functions, as in polygon_with_axes below,
// with to_corners_2d doing the conversion.
template <>
struct ArgOf<Corners2d> {
  static constexpr auto convert = &to_corners_2d;
};

// Read in the order center, normal, u_axis, v_axis, vertices_2d; the cached data is always re-derived.
bool from_attributes(PyObject* o, ConvexPolygon* out) {
  Vec3f center, normal, u, v;
  Corners2d corners;
  // Short-circuits, so the first missing or unconvertible attribute ends the read and later
  // attributes are never looked up; unlike the constructor, this path takes u_axis and v_axis as
  // given.
  if (!attribute_as(o, "center", to_shape_vec3, &center) || !attribute_as(o, "normal", to_shape_vec3, &normal) ||
      !attribute_as(o, "u_axis", to_shape_vec3, &u) || !attribute_as(o, "v_axis", to_shape_vec3, &v) ||
      !attribute_as(o, "vertices_2d", to_corners_2d, &corners))
    return false;
  *out = collision::make_polygon_with_axes(center, normal, u, v, std::move(corners.points));
  // Only reached after all five attributes converted, so out is left untouched on any failure.
  return true;
}

namespace {

// Component-wise closeness of two vectors, unpacked into float arrays for abs_diff_eq_f32.
bool vec_within(Vec3f a, Vec3f b, float bound) {
  const float va[3] = {a.x, a.y, a.z}, vb[3] = {b.x, b.y, b.z};
  return abs_diff_eq_f32(va, vb, 3, bound);
}

struct PolygonTraits {
  using Record = ConvexPolygon;
  static constexpr ClassId kId = ClassId::ConvexPolygon;
  static constexpr const char* kName = "ConvexPolygon";
  static constexpr const char* kRequired = "ConvexPolygon requires center, normal, vertices_2d arguments";
  static Sig& ctor_sig() {
    // Every parameter defaults to None, so a call may omit any of them; read_args skips absent
    // ones and has_required then decides whether kRequired is reported.
    static Sig s{kName, "__new__", {{"center", "None"}, {"normal", "None"}, {"vertices_2d", "None"}},
                 SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f center, normal;
    Corners2d corners;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    // A null slot means the argument was not given, so conversion is skipped and the Args field
    // keeps its default.
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->center)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->normal)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_corners_2d, &a->corners));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1] && b[2]; }
  // Only center, normal and corners reach make_polygon; the plane axes come from it, whereas
  // from_attributes and with_axes pass u_axis and v_axis in.
  static Record build(const Args& a) { return collision::make_polygon(a.center, a.normal, a.corners.points); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    // Records are dereferenced to reach PolygonData, so both sides must hold data.
    const PolygonData &x = *a, &y = *b;
    // Checked before the loop so the indexed comparison below stays in range for both lists.
    if (x.vertices_2d.size() != y.vertices_2d.size()) return false;
    if (!vec_within(x.center, y.center, bound) || !vec_within(x.normal, y.normal, bound) ||
        !vec_within(x.u_axis, y.u_axis, bound) || !vec_within(x.v_axis, y.v_axis, bound))
      return false;
    // Corners are matched by index, so the same outline listed from a different starting corner
    // can compare unequal.
    for (std::size_t i = 0; i < x.vertices_2d.size(); ++i) {
      const float p[2] = {x.vertices_2d[i].x, x.vertices_2d[i].y}, q[2] = {y.vertices_2d[i].x, y.vertices_2d[i].y};
      if (!abs_diff_eq_f32(p, q, 2, bound)) return false;
    }
    return true;
  }
  // Writes only center, normal and a corner count, e.g. "center: ..., normal: ..., vertices: 4";
  // the axes and corner coordinates are left out.
  static void repr(std::string& s, const Record& r) {
    s += "center: ";
    append_vec3f(s, r->center);
    s += ", normal: ";
    append_vec3f(s, r->normal);
    s += ", vertices: ";
    s += std::to_string(r->vertices_2d.size());
  }
};
using PolygonClass = ShapeClass<PolygonTraits>;

Vec3f polygon_center(const ConvexPolygon& p) { return p->center; }
Vec3f polygon_normal(const ConvexPolygon& p) { return p->normal; }
Vec3f polygon_u_axis(const ConvexPolygon& p) { return p->u_axis; }
Vec3f polygon_v_axis(const ConvexPolygon& p) { return p->v_axis; }
// Each corner becomes a two-element list [x, y], in stored order.
std::vector<std::vector<float>> polygon_vertices_2d(const ConvexPolygon& p) {
  std::vector<std::vector<float>> out;
  out.reserve(p->vertices_2d.size());
  for (const Vec2f& c : p->vertices_2d) out.push_back({c.x, c.y});
  return out;
}

// Moves the converted corners into the polygon rather than copying them.
ConvexPolygon polygon_with_axes(Vec3f center, Vec3f normal, Vec3f u_axis, Vec3f v_axis, Corners2d corners) {
  return collision::make_polygon_with_axes(center, normal, u_axis, v_axis, std::move(corners.points));
}

// No parameter has a default, so all five must be passed; SigKind::Static wraps it as a static
// method.
Sig s_with_axes{"ConvexPolygon", "with_axes", {{"center"}, {"normal"}, {"u_axis"}, {"v_axis"}, {"vertices_2d"}},
                SigKind::Static};

// Null-terminated field names handed to create, in the same order from_attributes reads them.
const char* const kPolygonFields[] = {"center", "normal", "u_axis", "v_axis", "vertices_2d", nullptr};

}  // namespace

// Shared method families first, then with_axes, then the five read-only properties.
PyTypeObject* create_convex_polygon_type() {
  using C = PolygonClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, {method<call_static<&s_with_axes, &polygon_with_axes>>(s_with_axes)});
  return C::create(methods,
                   {C::property<polygon_center>("center"), C::property<polygon_normal>("normal"),
                    C::property<polygon_u_axis>("u_axis"), C::property<polygon_v_axis>("v_axis"),
                    C::property<polygon_vertices_2d>("vertices_2d")},
                   kPolygonFields);
}

}  // namespace tarnwick::py
