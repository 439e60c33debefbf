// The Python classes Interval and Nearest: the parameter range and the nearest-point result of the curves.
#include "bindings/classes.hpp"
#include "bindings/curve_class.hpp"

namespace tarnwick::py {

using curves::Interval;
using curves::Nearest;
using vm::Vec3f;

// Wraps a native Interval as a Python object of the Interval class id. The overload below does the
// same for Nearest, so curve code can return either result through the one name to_py.
PyObject* to_py(const Interval& r) { return wrap_as(ClassId::Interval, r); }
PyObject* to_py(const Nearest& r) { return wrap_as(ClassId::Nearest, r); }

namespace {

// ---- Interval --------------------------------------------------------------------------------------------

struct IntervalTraits {
  using Record = Interval;
  // RecordClass reads the class id, the Python name and the missing-argument message from these
  // traits.
  static constexpr ClassId kId = ClassId::Interval;
  static constexpr const char* kName = "Interval";
  static constexpr const char* kRequired = "Interval requires min, max arguments";
  // The signature is built on the first call and kept for the rest of the process, so every
  // constructor conversion reports against the same signature. Both parameters show None as their
  // default.
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"min", "None"}, {"max", "None"}}, SigKind::Constructor};
    return s;
  }
  using Args = Interval;
  // b holds one slot per parameter, null when that argument was not given. A present slot is
  // converted to float32 into its Args field, and the && chain stops at the first failing
  // conversion, leaving later fields unread.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_float32, &a->min)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_float32, &a->max));
  }
  // True only when both min and max were supplied.
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  // Args is Interval itself, so the parsed values already form the record and no further step is
  // needed.
  static Record build(const Args& a) { return a; }
  // Reads a record from any object that has min and max attributes, for comparisons whose
  // right-hand side is not an Interval. min is read first, and a failure there stops before max is
  // read.
  static bool rhs_from_attributes(PyObject* o, Record* out) {
    return attribute_as(o, "min", to_float32, &out->min) && attribute_as(o, "max", to_float32, &out->max);
  }
  // Flattens both records into two floats in the same order, min then max, and passes them to
  // abs_diff_eq_f32 with the caller's bound.
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    const float x[2] = {a.min, a.max}, y[2] = {b.min, b.max};
    return abs_diff_eq_f32(x, y, 2, bound);
  }
  // Writes the form Interval(min=…, max=…), with each number written by append_repr_number.
  static void repr(std::string& s, const Record& r) {
    s += "Interval(min=";
    text::append_repr_number(s, r.min);
    s += ", max=";
    text::append_repr_number(s, r.max);
    s += ')';
  }
};
using IntervalClass = RecordClass<IntervalTraits>;

// The first two functions are getters that back the min and max properties. The rest forward to
// the curves library and become Python methods.
float interval_min(const Interval& r) { return r.min; }
float interval_max(const Interval& r) { return r.max; }
Interval interval_unit() { return curves::unit_interval(); }
Interval interval_all() { return curves::all_interval(); }
float interval_span(const Interval& r) { return curves::span(r); }
float interval_clamp(const Interval& r, float t) { return curves::clamp(r, t); }
float interval_lerp(const Interval& r, float s) { return curves::lerp(r, s); }
bool interval_contains(const Interval& r, float t) { return curves::contains(r, t); }
bool interval_is_finite(const Interval& r) { return curves::is_finite(r); }

// unit and all are static, so they are called on the class with no receiver. The other signatures
// take the Interval as receiver plus the parameters listed.
Sig s_interval_unit{"Interval", "unit", {}, SigKind::Static};
Sig s_interval_all{"Interval", "all", {}, SigKind::Static};
Sig s_interval_span{"Interval", "span", {}};
Sig s_interval_clamp{"Interval", "clamp", {{"t"}}};
Sig s_interval_lerp{"Interval", "lerp", {{"s"}}};
Sig s_interval_contains{"Interval", "contains", {{"t"}}};
Sig s_interval_is_finite{"Interval", "is_finite", {}};

// Field names passed to create. The trailing nullptr marks the end of the list.
const char* const kIntervalFields[] = {"min", "max", nullptr};

// ---- Nearest ---------------------------------------------------------------------------------------------

struct NearestTraits {
  using Record = Nearest;
  // Same trait layout as Interval, but with three fields.
  static constexpr ClassId kId = ClassId::Nearest;
  static constexpr const char* kName = "Nearest";
  static constexpr const char* kRequired = "Nearest requires t, point, dist_sq arguments";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"t", "None"}, {"point", "None"}, {"dist_sq", "None"}}, SigKind::Constructor};
    return s;
  }
  using Args = Nearest;
  // point is converted with to_shape_vec3, while t and dist_sq use to_float32. Conversions run in
  // the order t, point, dist_sq and stop at the first failure.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_float32, &a->t)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->point)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_float32, &a->dist_sq));
  }
  // All three arguments must be present.
  static bool has_required(PyObject** b) { return b[0] && b[1] && b[2]; }
  static Record build(const Args& a) { return a; }
  static bool rhs_from_attributes(PyObject* o, Record* out) {
    return attribute_as(o, "t", to_float32, &out->t) && attribute_as(o, "point", to_shape_vec3, &out->point) &&
           attribute_as(o, "dist_sq", to_float32, &out->dist_sq);
  }
  // Compares five floats on each side in the same order: t, the x, y and z of point, then dist_sq.
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    const float x[5] = {a.t, a.point.x, a.point.y, a.point.z, a.dist_sq};
    const float y[5] = {b.t, b.point.x, b.point.y, b.point.z, b.dist_sq};
    return abs_diff_eq_f32(x, y, 5, bound);
  }
  // Writes the form Nearest(t=…, point=…, dist_sq=…), with the point written by append_vec3f.
  static void repr(std::string& s, const Record& r) {
    s += "Nearest(t=";
    text::append_repr_number(s, r.t);
    s += ", point=";
    append_vec3f(s, r.point);
    s += ", dist_sq=";
    text::append_repr_number(s, r.dist_sq);
    s += ')';
  }
};
using NearestClass = RecordClass<NearestTraits>;

// Getters that back the t, point and dist_sq properties.
float nearest_t(const Nearest& r) { return r.t; }
Vec3f nearest_point(const Nearest& r) { return r.point; }
float nearest_dist_sq(const Nearest& r) { return r.dist_sq; }
// In double precision: the stored single value is widened first.
double nearest_distance(const Nearest& r) { return std::sqrt(static_cast<double>(r.dist_sq)); }

// Takes no parameters beyond the receiver. For example, a dist_sq of 4.0f gives 2.0, and a
// negative dist_sq gives NaN from std::sqrt.
Sig s_nearest_distance{"Nearest", "distance", {}};

// Null-terminated list of field names for create, in the same order as the properties registered
// below.
const char* const kNearestFields[] = {"t", "point", "dist_sq", nullptr};

}  // namespace

// The shared protocol methods come first, then the class's own methods. Static entries go through
// call_static and bound entries through call_method.
PyTypeObject* create_interval_type() {
  using C = IntervalClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  methods.insert(methods.end(), {
                                    method<call_static<&s_interval_unit, &interval_unit>>(s_interval_unit),
                                    method<call_static<&s_interval_all, &interval_all>>(s_interval_all),
                                    method<call_method<&s_interval_span, &interval_span>>(s_interval_span),
                                    method<call_method<&s_interval_clamp, &interval_clamp>>(s_interval_clamp),
                                    method<call_method<&s_interval_lerp, &interval_lerp>>(s_interval_lerp),
                                    method<call_method<&s_interval_contains, &interval_contains>>(
                                        s_interval_contains),
                                    method<call_method<&s_interval_is_finite, &interval_is_finite>>(
                                        s_interval_is_finite),
                                });
  // C::property binds each getter function as a read-only property, and the field list is passed
  // alongside.
  return C::create(methods, {C::property<interval_min>("min"), C::property<interval_max>("max")},
                   kIntervalFields);
}

// Nearest adds only distance to the protocol methods.
PyTypeObject* create_nearest_type() {
  using C = NearestClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  methods.push_back(method<call_method<&s_nearest_distance, &nearest_distance>>(s_nearest_distance));
  return C::create(methods,
                   {C::property<nearest_t>("t"), C::property<nearest_point>("point"),
                    C::property<nearest_dist_sq>("dist_sq")},
                   kNearestFields);
}

}  // namespace tarnwick::py
