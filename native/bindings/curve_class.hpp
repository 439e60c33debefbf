// The protocol of the curve classes and of their two small records, Interval and Nearest: construction
// (every given argument converted, then the pickle state, then the required-argument check), pickling,
// abs_diff_eq, repr and getters (`RecordClass`); and the method family all four curve kinds share
// (`CurveMethods`), each method a one-line call into the plain curve core. A class file supplies a traits
// struct:
//
//   using Record = curves::Spline;
//   static constexpr ClassId kId;  static constexpr const char* kName;
//   static constexpr const char* kRequired;              the required-argument message, or null for none
//   static Sig& ctor_sig();
//   struct Args {...};                                    converted constructor arguments
//   static bool read_args(PyObject** bound, Args* a);     converts every given argument (convert_arg)
//   static bool has_required(PyObject** bound);
//   static Record build(Args& a);
//   static bool rhs_from_attributes(PyObject* o, Record* out);   the duck-typed rhs of abs_diff_eq
//   static bool abs_diff_eq(const Record& a, const Record& b, float bound);
//   static void repr(std::string& s, const Record& r);   the whole text
#pragma once
#include <cmath>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bindings/shape_class.hpp"
#include "module/arrays.hpp"
#include "curves/bezier.hpp"
#include "curves/curve_state.hpp"
#include "curves/interval.hpp"
#include "curves/polyline.hpp"
#include "curves/spline.hpp"

namespace tarnwick::py {

// A list of Vec3-convertible items, narrowed to single precision.
inline bool to_vec3f_list(PyObject* o, std::vector<vm::Vec3f>* out) {
  if (const int read = point_rows_from_array(o, out)) return read > 0;
  return to_list_of<vm::Vec3f>(o, to_shape_vec3, out);
}

// Pairwise single-precision comparison of two point lists; lists of different lengths are not equal.
inline bool points_abs_diff_eq(std::span<const vm::Vec3f> a, std::span<const vm::Vec3f> b, float bound) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float pa[3] = {a[i].x, a[i].y, a[i].z}, pb[3] = {b[i].x, b[i].y, b[i].z};
    if (!abs_diff_eq_f32(pa, pb, 3, bound)) return false;
  }
  return true;
}

template <class T>
struct RecordClass : RecordProtocol<T> {
  using P = RecordProtocol<T>;
  using typename P::Record;
  using P::kName;
  using P::me;
  using P::wrap;
  using P::type;
  using P::getnewargs;
  using P::reduce_ex;
  using P::s_getnewargs;
  using P::s_reduce_ex;

  // ---- comparison and text ---------------------------------------------------------------------------------

  // An exact instance, else the class's attribute form.
  static bool convert_rhs(PyObject* o, Record* out) {
    if (Py_TYPE(o) == &type) {
      *out = me(o);
      return true;
    }
    return T::rhs_from_attributes(o, out);
  }
  static inline Sig s_abs_diff_eq{kName, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}}};
  static PyObject* abs_diff_eq(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Record rhs{};
    float bound;
    if (!parse(s_abs_diff_eq, args, nargs, kw, into(convert_rhs, rhs), into(to_float32, bound))) return nullptr;
    return PyBool_FromLong(T::abs_diff_eq(me(self), rhs, bound));
  }

  static PyObject* repr(PyObject* self) noexcept {
    try {
      std::string s;
      T::repr(s, me(self));
      return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }

  // __getnewargs_ex__, __reduce_ex__ and abs_diff_eq.
  static std::vector<MethodEntry> protocol_methods() {
    return {method<getnewargs>(s_getnewargs), method<reduce_ex>(s_reduce_ex), method<abs_diff_eq>(s_abs_diff_eq)};
  }

  // ---- type creation (properties: `property<F>` of the base) -------------------------------------------------------

  static PyTypeObject* create(const std::vector<MethodEntry>& methods, std::vector<PyGetSetDef> getsets,
                              const char* const* fields) {
    return P::create_type(repr, methods, std::move(getsets), fields);
  }
};

// The members every curve kind has, bound by name to the core's overloads for the record of class C.
template <class C>
struct CurveMethods {
  using R = typename C::Record;
  using Vec3f = vm::Vec3f;

  static curves::Interval domain(const R&) { return curves::domain(); }
  static Vec3f point(const R& r, float t) { return curves::point(r, t); }
  static Vec3f point_clamped(const R& r, float t) { return curves::point_clamped(r, t); }
  static Vec3f velocity(const R& r, float t) { return curves::velocity(r, t); }
  static Vec3f acceleration(const R& r, float t) { return curves::acceleration(r, t); }
  static Vec3f tangent(const R& r, float t) { return curves::tangent(r, t); }
  static Vec3f normal(const R& r, float t) { return curves::normal(r, t); }
  static Vec3f binormal(const R& r, float t) { return curves::binormal(r, t); }
  static float curvature(const R& r, float t) { return curves::curvature(r, t); }
  static std::pair<Vec3f, Vec3f> endpoints(const R& r) { return curves::endpoints(r); }
  static float length(const R& r) { return curves::length(r); }
  static float arc_length_to(const R& r, float t) { return curves::arc_length_to(r, t); }
  static float t_at_distance(const R& r, float s) { return curves::t_at_distance(r, s); }
  static Vec3f point_at_distance(const R& r, float s) { return curves::point_at_distance(r, s); }
  static collision::Cuboid aabb(const R& r) { return curves::aabb(r); }
  static curves::Nearest nearest(const R& r, Vec3f q) { return curves::nearest(r, q); }
  static float distance(const R& r, Vec3f q) { return curves::distance(r, q); }
  static float distance_sq(const R& r, Vec3f q) { return curves::distance_sq(r, q); }
  static std::vector<Vec3f> control_points(const R& r) { return {r.points.begin(), r.points.end()}; }
  static R scaled(const R& r, float factor) { return curves::scaled(r, factor); }
  static R translated(const R& r, Vec3f offset) { return curves::translated(r, offset); }
  static R rotated_mat(const R& r, const vm::DMat3& m) { return curves::rotated(r, vm::narrow(m)); }
  static R rotated_quat(const R& r, const vm::DQuat& q) { return curves::rotated(r, vm::narrow(q)); }
  static R transformed(const R& r, const vm::DAffine3& a) { return curves::transformed(r, vm::narrow(a)); }
  static R subcurve(const R& r, float t0, float t1) { return curves::subcurve(r, t0, t1); }
  static R truncate_start(const R& r, float t0) { return curves::truncate_start(r, t0); }
  static R truncate_end(const R& r, float t1) { return curves::truncate_end(r, t1); }
  static std::pair<R, R> split_at(const R& r, float t) { return curves::split_at(r, t); }
  static R reversed(const R& r) { return curves::reversed(r); }

  static constexpr const char* kName = C::kName;
  static inline Sig s_domain{kName, "domain", {}};
  static inline Sig s_point{kName, "point", {{"t"}}};
  static inline Sig s_point_clamped{kName, "point_clamped", {{"t"}}};
  static inline Sig s_velocity{kName, "velocity", {{"t"}}};
  static inline Sig s_acceleration{kName, "acceleration", {{"t"}}};
  static inline Sig s_tangent{kName, "tangent", {{"t"}}};
  static inline Sig s_normal{kName, "normal", {{"t"}}};
  static inline Sig s_binormal{kName, "binormal", {{"t"}}};
  static inline Sig s_curvature{kName, "curvature", {{"t"}}};
  static inline Sig s_endpoints{kName, "endpoints", {}};
  static inline Sig s_length{kName, "length", {}};
  static inline Sig s_arc_length_to{kName, "arc_length_to", {{"t"}}};
  static inline Sig s_t_at_distance{kName, "t_at_distance", {{"s"}}};
  static inline Sig s_point_at_distance{kName, "point_at_distance", {{"s"}}};
  static inline Sig s_aabb{kName, "aabb", {}};
  static inline Sig s_nearest{kName, "nearest", {{"query"}}};
  static inline Sig s_distance{kName, "distance", {{"query"}}};
  static inline Sig s_distance_sq{kName, "distance_sq", {{"query"}}};
  static inline Sig s_control_points{kName, "control_points", {}};
  static inline Sig s_scaled{kName, "scaled", {{"factor"}}};
  static inline Sig s_translated{kName, "translated", {{"offset"}}};
  static inline Sig s_rotated_mat{kName, "rotated_mat", {{"mat"}}};
  static inline Sig s_rotated_quat{kName, "rotated_quat", {{"quat"}}};
  static inline Sig s_transformed{kName, "transformed", {{"mat"}}};
  static inline Sig s_subcurve{kName, "subcurve", {{"t0"}, {"t1"}}};
  static inline Sig s_truncate_start{kName, "truncate_start", {{"t0"}}};
  static inline Sig s_truncate_end{kName, "truncate_end", {{"t1"}}};
  static inline Sig s_split_at{kName, "split_at", {{"t"}}};
  static inline Sig s_reversed{kName, "reversed", {}};

  static std::vector<MethodEntry> methods() {
    return {
        method<call_method<&s_domain, &domain>>(s_domain),
        method<call_method<&s_point, &point>>(s_point),
        method<call_method<&s_point_clamped, &point_clamped>>(s_point_clamped),
        method<call_method<&s_velocity, &velocity>>(s_velocity),
        method<call_method<&s_acceleration, &acceleration>>(s_acceleration),
        method<call_method<&s_tangent, &tangent>>(s_tangent),
        method<call_method<&s_normal, &normal>>(s_normal),
        method<call_method<&s_binormal, &binormal>>(s_binormal),
        method<call_method<&s_curvature, &curvature>>(s_curvature),
        method<call_method<&s_endpoints, &endpoints>>(s_endpoints),
        method<call_method<&s_length, &length>>(s_length),
        method<call_method<&s_arc_length_to, &arc_length_to>>(s_arc_length_to),
        method<call_method<&s_t_at_distance, &t_at_distance>>(s_t_at_distance),
        method<call_method<&s_point_at_distance, &point_at_distance>>(s_point_at_distance),
        method<call_method<&s_aabb, &aabb>>(s_aabb),
        method<call_method<&s_nearest, &nearest>>(s_nearest),
        method<call_method<&s_distance, &distance>>(s_distance),
        method<call_method<&s_distance_sq, &distance_sq>>(s_distance_sq),
        method<call_method<&s_control_points, &control_points>>(s_control_points),
        method<call_method<&s_scaled, &scaled>>(s_scaled),
        method<call_method<&s_translated, &translated>>(s_translated),
        method<call_method<&s_rotated_mat, &rotated_mat>>(s_rotated_mat),
        method<call_method<&s_rotated_quat, &rotated_quat>>(s_rotated_quat),
        method<call_method<&s_transformed, &transformed>>(s_transformed),
        method<call_method<&s_subcurve, &subcurve>>(s_subcurve),
        method<call_method<&s_truncate_start, &truncate_start>>(s_truncate_start),
        method<call_method<&s_truncate_end, &truncate_end>>(s_truncate_end),
        method<call_method<&s_split_at, &split_at>>(s_split_at),
        method<call_method<&s_reversed, &reversed>>(s_reversed),
    };
  }
};

}  // namespace tarnwick::py
