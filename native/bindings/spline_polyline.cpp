// The Python classes Spline and Polyline: curves through a list of points of any length, including none.
#include "bindings/classes.hpp"
#include "bindings/curve_class.hpp"

namespace tarnwick::py {

using curves::Polyline;
using curves::Spline;
using vm::Vec3f;

// Wraps a native curve in its Python class by registry id, for code that returns curves to Python.
PyObject* to_py(const Spline& r) { return wrap_as(ClassId::Spline, r); }
PyObject* to_py(const Polyline& r) { return wrap_as(ClassId::Polyline, r); }

namespace {

// Both classes take an optional list of points: without one the curve is empty.
template <class R, ClassId Id, const char* Name>
struct PointListTraits {
  using Record = R;
  static constexpr ClassId kId = Id;
  static constexpr const char* kName = Name;
  // No constructor argument is required.
  static constexpr const char* kRequired = nullptr;
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"points", "None"}}, SigKind::Constructor};
    return s;
  }
  using Args = Record;
  static bool read_args(PyObject** b, Args* a) {
    // An absent slot skips conversion and leaves `points` as the record's default. A failed
    // conversion is reported against parameter 0.
    return !b[0] || convert_arg(ctor_sig(), 0, b[0], to_vec3f_list, &a->points);
  }
  // Always true, because no argument is required.
  static bool has_required(PyObject**) { return true; }
  static Record build(Args& a) { return Record{std::move(a.points)}; }
  // The right-hand side of abs_diff_eq only needs a `points` attribute that converts to a point
  // list.
  static bool rhs_from_attributes(PyObject* o, Record* out) { return attribute_as(o, "points", to_vec3f_list, &out->points); }
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    return points_abs_diff_eq(a.points, b.points, bound);
  }
  // Shows the point count only, for example "Spline(points=4)".
  static void repr(std::string& s, const Record& r) {
    s += kName;
    s += "(points=";
    s += std::to_string(r.points.size());
    s += ')';
  }
};

// Named arrays are used because a string literal cannot be a template argument.
constexpr char kSplineName[] = "Spline";
constexpr char kPolylineName[] = "Polyline";
using SplineClass = RecordClass<PointListTraits<Spline, ClassId::Spline, kSplineName>>;
using PolylineClass = RecordClass<PointListTraits<Polyline, ClassId::Polyline, kPolylineName>>;

template <class C>
std::vector<Vec3f> list_points(const typename C::Record& r) {
  // The `points` property reads through CurveMethods instead of returning the record's field
  // directly.
  return CurveMethods<C>::control_points(r);
}

// Only Polyline gets `segments`; Spline is created without it.
std::vector<collision::LineSegment> polyline_segments(const Polyline& p) { return curves::segments(p); }
Sig s_polyline_segments{"Polyline", "segments", {}};

// The field list is null-terminated and names the single constructor parameter.
const char* const kPointsFields[] = {"points", nullptr};

template <class C>
std::vector<MethodEntry> curve_methods() {
  // The protocol methods come first, followed by the curve family's methods.
  std::vector<MethodEntry> methods = C::protocol_methods();
  const std::vector<MethodEntry> family = CurveMethods<C>::methods();
  methods.insert(methods.end(), family.begin(), family.end());
  return methods;
}

}  // namespace

PyTypeObject* create_polyline_type() {
  using C = PolylineClass;
  std::vector<MethodEntry> methods = curve_methods<C>();
  methods.push_back(method<call_method<&s_polyline_segments, &polyline_segments>>(s_polyline_segments));
  return C::create(methods, {C::property<list_points<C>>("points")}, kPointsFields);
}

PyTypeObject* create_spline_type() {
  using C = SplineClass;
  return C::create(curve_methods<C>(), {C::property<list_points<C>>("points")}, kPointsFields);
}

}  // namespace tarnwick::py
