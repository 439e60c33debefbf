// The Python classes Line, Ray and LineSegment.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"

namespace tarnwick::py {

using collision::Line;
using collision::LineSegment;
using collision::Ray;
using vm::Vec3f;

// Fills a Line from any object with origin and dir attributes, each read as a three-vector. origin
// is read first, and a failure there leaves dir unread.
bool from_attributes(PyObject* o, Line* out) {
  return attribute_as(o, "origin", to_shape_vec3, &out->origin) &&
         attribute_as(o, "dir", to_shape_vec3, &out->dir);
}
// Uses the same attribute names and order as Line.
bool from_attributes(PyObject* o, Ray* out) {
  return attribute_as(o, "origin", to_shape_vec3, &out->origin) &&
         attribute_as(o, "dir", to_shape_vec3, &out->dir);
}
// The Python names p1 and p2 map to the native fields start and end.
bool from_attributes(PyObject* o, LineSegment* out) {
  return attribute_as(o, "p1", to_shape_vec3, &out->start) && attribute_as(o, "p2", to_shape_vec3, &out->end);
}

namespace {

// Writes the three components of v into out[0..2] and returns how many were written.
int put(float* out, Vec3f v) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
  return 3;
}

// ---- Line and Ray: an origin and a direction -------------------------------------------------------------

template <class R, ClassId Id, const char* Name, const char* Required>
struct OriginDirTraits {
  using Record = R;
  // Line and Ray share these traits; only the record type, class id, name and message differ, and
  // these are passed as template arguments.
  static constexpr ClassId kId = Id;
  static constexpr const char* kName = Name;
  static constexpr const char* kRequired = Required;
  // Each instantiation has its own static Sig, so Line and Ray each get a constructor signature
  // carrying their own class name.
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"origin", "None"}, {"dir", "None"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f origin, dir;
  };
  // Each present argument slot is converted to a three-vector and null slots are skipped.
  // Conversion stops at the first failure.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->origin)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->dir));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  // The record is built from origin and dir exactly as given; the direction is not normalised.
  static Record build(const Args& a) { return Record{a.origin, a.dir}; }
  // Forwards to the namespace-level overload that matches Record.
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // Flattens the record into six floats: origin x, y, z at out[0..2], then dir at out[3..5]. out
  // must hold at least six floats.
  static int components(const Record& r, float* out) {
    put(out, r.origin);
    put(out + 3, r.dir);
    return 6;
  }
  // Appends only the fields, as origin: …, dir: …, with no class name.
  static void repr(std::string& s, const Record& r) {
    s += "origin: ";
    append_vec3f(s, r.origin);
    s += ", dir: ";
    append_vec3f(s, r.dir);
  }
};

// Character arrays with static storage, so they can be passed as the const char* template
// arguments of OriginDirTraits.
constexpr char kLineName[] = "Line";
constexpr char kLineRequired[] = "Line requires origin, dir arguments";
constexpr char kRayName[] = "Ray";
constexpr char kRayRequired[] = "Ray requires origin, dir arguments";
using LineClass = ShapeClass<OriginDirTraits<Line, ClassId::Line, kLineName, kLineRequired>>;
using RayClass = ShapeClass<OriginDirTraits<Ray, ClassId::Ray, kRayName, kRayRequired>>;

// Getter templates that back the origin and dir properties of both Line and Ray.
template <class R>
Vec3f origin_of(const R& r) {
  return r.origin;
}
template <class R>
Vec3f dir_of(const R& r) {
  return r.dir;
}

// Both points are narrowed to single precision before the subtraction, so dir is b - a computed in
// floats and is not normalised. For a = (1, 2, 3) and b = (4, 6, 3), the line has origin (1, 2, 3)
// and dir (3, 4, 0).
Line line_from_points(const vm::DVec3& a, const vm::DVec3& b) {
  const Vec3f start = vm::narrow(a);
  return Line{start, vm::narrow(b) - start};
}
Sig s_line_from_points{"Line", "from_points", {{"a"}, {"b"}}, SigKind::Static};

// ---- LineSegment -----------------------------------------------------------------------------------------

struct LineSegmentTraits {
  using Record = LineSegment;
  // Same layout as the origin-and-direction traits, but the constructor parameters are named p1
  // and p2.
  static constexpr ClassId kId = ClassId::LineSegment;
  static constexpr const char* kName = "LineSegment";
  static constexpr const char* kRequired = "LineSegment requires p1, p2 arguments";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"p1", "None"}, {"p2", "None"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f p1, p2;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->p1)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->p2));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  static Record build(const Args& a) { return LineSegment{a.p1, a.p2}; }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // Six floats: start at out[0..2], then end at out[3..5].
  static int components(const Record& r, float* out) {
    put(out, r.start);
    put(out + 3, r.end);
    return 6;
  }
  // The repr names the fields start and end, while the constructor and the properties use p1 and
  // p2.
  static void repr(std::string& s, const Record& r) {
    s += "start: ";
    append_vec3f(s, r.start);
    s += ", end: ";
    append_vec3f(s, r.end);
  }
};
using LineSegmentClass = ShapeClass<LineSegmentTraits>;

Vec3f segment_start(const LineSegment& s) { return s.start; }
Vec3f segment_end(const LineSegment& s) { return s.end; }
// Takes the sphere from collision::broadphase and returns it as a (center, radius) pair.
std::pair<Vec3f, float> segment_bounding_sphere(const LineSegment& s) {
  const collision::Sphere b = collision::broadphase(s);
  return {b.center, b.radius};
}
Sig s_segment_bounding_sphere{"LineSegment", "bounding_sphere", {}};

// Null-terminated field lists: the first is shared by Line and Ray, the second is for LineSegment.
const char* const kOriginDirFields[] = {"origin", "dir", nullptr};
const char* const kSegmentFields[] = {"p1", "p2", nullptr};

}  // namespace

// Methods are gathered in this order: protocol, transform, stretch, then the static from_points,
// which Ray does not get.
PyTypeObject* create_line_type() {
  using C = LineClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, {method<call_static<&s_line_from_points, &line_from_points>>(s_line_from_points)});
  return C::create(methods, {C::property<origin_of<Line>>("origin"), C::property<dir_of<Line>>("dir")},
                   kOriginDirFields);
}

// Ray gets the same method groups as Line, but not from_points.
PyTypeObject* create_ray_type() {
  using C = RayClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  return C::create(methods, {C::property<origin_of<Ray>>("origin"), C::property<dir_of<Ray>>("dir")},
                   kOriginDirFields);
}

// LineSegment adds the bound methods and bounding_sphere on top of the groups that Line and Ray
// have.
PyTypeObject* create_line_segment_type() {
  using C = LineSegmentClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, {method<call_method<&s_segment_bounding_sphere, &segment_bounding_sphere>>(
                         s_segment_bounding_sphere)});
  return C::create(methods, {C::property<segment_start>("p1"), C::property<segment_end>("p2")}, kSegmentFields);
}

}  // namespace tarnwick::py
