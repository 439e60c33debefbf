// The protocol every shape class shares: construction (vectorcall and tp_new over one signature: every
// given argument converted first, then the pickle state, then the required-argument check), pickling,
// abs_diff_eq in single precision, getters, `collides` through the shape union, and the transform and
// bounding-volume methods each kind has. A shape file supplies a traits struct:
//
//   using Record = collision::Sphere;
//   static constexpr ClassId kId;  static constexpr const char* kName;
//   static constexpr const char* kRequired;              the required-argument message
//   static Sig& ctor_sig();
//   struct Args {...};                                    converted constructor arguments with defaults
//   static bool read_args(PyObject** bound, Args* a);     converts every given argument (convert_arg)
//   static bool has_required(PyObject** bound);
//   static Record build(const Args& a);
//   static bool from_attributes(PyObject* o, Record* out); the duck-typed form (attribute set)
//   static int components(const Record& r, float* out);  the values abs_diff_eq compares (at most 16)
//   (or, for records of variable length, static bool abs_diff_eq(const Record&, const Record&, float))
//   static void repr(std::string& s, const Record& r);
#pragma once
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "bindings/bulk_queries.hpp"
#include "bindings/record_class.hpp"
#include "bindings/shape_convert.hpp"
#include "collision/any_shape.hpp"
#include "collision/bounds.hpp"
#include "collision/polygon.hpp"
#include "collision/polytope.hpp"
#include "collision/shape_state.hpp"
#include "collision/stretch.hpp"
#include "collision/transform.hpp"
#include "common/number_text.hpp"
#include "module/dispatch.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"

namespace tarnwick::py {

// "[x, y, z]" in the single-precision number format.
inline void append_vec3f(std::string& s, vm::Vec3f v) {
  s += '[';
  text::append_repr_number(s, v.x);
  s += ", ";
  text::append_repr_number(s, v.y);
  s += ", ";
  text::append_repr_number(s, v.z);
  s += ']';
}

// Single-precision comparison within a bound: every |a - b| <= bound; NaN anywhere makes it false.
inline bool abs_diff_eq_f32(const float* a, const float* b, int n, float bound) {
  for (int i = 0; i < n; ++i)
    if (!(bound >= std::fabs(a[i] - b[i]))) return false;
  return true;
}

template <class T>
struct ShapeClass : RecordProtocol<T> {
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

  // An exact instance, else the attribute set.
  static bool convert(PyObject* o, Record* out) {
    if (Py_TYPE(o) == &type) {
      *out = me(o);
      return true;
    }
    return T::from_attributes(o, out);
  }

  static inline Sig s_abs_diff_eq{kName, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}}};
  static PyObject* abs_diff_eq(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Record rhs;
    float bound;
    if (!parse(s_abs_diff_eq, args, nargs, kw, into(convert, rhs), into(to_float32, bound))) return nullptr;
    // Records with lists (vertices, planes) compare themselves: lengths first, then every component.
    if constexpr (requires { T::abs_diff_eq(me(self), rhs, bound); }) {
      return PyBool_FromLong(T::abs_diff_eq(me(self), rhs, bound));
    } else {
      float a[16], b[16];
      const int n = T::components(me(self), a);
      T::components(rhs, b);
      return PyBool_FromLong(abs_diff_eq_f32(a, b, n, bound));
    }
  }

  static PyObject* repr(PyObject* self) noexcept {
    try {
      std::string s = kName;
      s += '(';
      T::repr(s, me(self));
      s += ')';
      return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }

  // ---- collision -------------------------------------------------------------------------------------------

  static inline Sig s_collides{kName, "collides", {{"other"}}};
  static PyObject* collides(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    collision::AnyShape other;
    if (!parse(s_collides, args, nargs, kw, into(to_any_shape, other))) return nullptr;
    if constexpr (std::is_same_v<Record, collision::Pointcloud>) {
      if (std::holds_alternative<collision::Pointcloud>(other)) {
        PyErr_SetString(PyExc_ValueError, "Pointcloud-Pointcloud collision is not supported");
        return nullptr;
      }
    }
    return PyBool_FromLong(collision::collides(me(self), other));
  }

  // ---- transforms and bounds -------------------------------------------------------------------------------

  static Record translated(const Record& r, const vm::DVec3& o) { return collision::translated(r, vm::narrow(o)); }
  static Record scaled(const Record& r, double f) {
    if constexpr (requires { T::scaled(r, f); }) return T::scaled(r, f);  // a class whose scaling rebuilds
    else return collision::scaled(r, vm::narrow(f));
  }
  static Record rotated_mat(const Record& r, const vm::DMat3& m) { return collision::rotated(r, vm::narrow(m)); }
  static Record rotated_quat(const Record& r, const vm::DQuat& q) { return collision::rotated(r, vm::narrow(q)); }
  static Record transformed(const Record& r, const vm::DAffine3& a) { return collision::transformed(r, vm::narrow(a)); }
  static collision::Cuboid aabb(const Record& r) { return collision::aabb(r); }
  static collision::Cuboid obb(const Record& r) { return collision::obb(r); }
  static collision::Sphere broadphase(const Record& r) { return collision::broadphase(r); }

  static inline Sig s_translated{kName, "translated", {{"offset"}}};
  static inline Sig s_scaled{kName, "scaled", {{"factor"}}};
  static inline Sig s_rotated_mat{kName, "rotated_mat", {{"mat"}}};
  static inline Sig s_rotated_quat{kName, "rotated_quat", {{"quat"}}};
  static inline Sig s_transformed{kName, "transformed", {{"mat"}}};
  static inline Sig s_aabb{kName, "aabb", {}};
  static inline Sig s_obb{kName, "obb", {}};
  static inline Sig s_broadphase{kName, "broadphase", {}};

  static std::vector<MethodEntry> transform_methods() {
    return {
        method<call_method<&s_translated, &translated>>(s_translated),
        method<call_method<&s_scaled, &scaled>>(s_scaled),
        method<call_method<&s_rotated_mat, &rotated_mat>>(s_rotated_mat),
        method<call_method<&s_rotated_quat, &rotated_quat>>(s_rotated_quat),
        method<call_method<&s_transformed, &transformed>>(s_transformed),
    };
  }
  // The sweep along a translation: a list of the shapes that cover it.
  static std::vector<collision::AnyShape> stretch(const Record& r, const vm::DVec3& t) {
    return collision::stretch(r, vm::narrow(t));
  }
  static inline Sig s_stretch{kName, "stretch", {{"translation"}}};
  static std::vector<MethodEntry> stretch_methods() { return {method<call_method<&s_stretch, &stretch>>(s_stretch)}; }
  static std::vector<MethodEntry> bound_methods() {
    return {
        method<call_method<&s_aabb, &aabb>>(s_aabb),
        method<call_method<&s_obb, &obb>>(s_obb),
        method<call_method<&s_broadphase, &broadphase>>(s_broadphase),
    };
  }
  // __getnewargs_ex__, __reduce_ex__, abs_diff_eq, collides and the bulk sphere queries.
  static std::vector<MethodEntry> protocol_methods() {
    std::vector<MethodEntry> m{method<getnewargs>(s_getnewargs), method<reduce_ex>(s_reduce_ex),
                               method<abs_diff_eq>(s_abs_diff_eq), method<collides>(s_collides)};
    append(m, ShapeBulkMethods<T>::methods());
    return m;
  }
  static void append(std::vector<MethodEntry>& to, const std::vector<MethodEntry>& group) {
    to.insert(to.end(), group.begin(), group.end());
  }

  // ---- type creation (properties: `property<F>` of the base) -------------------------------------------------------

  static PyTypeObject* create(const std::vector<MethodEntry>& methods, std::vector<PyGetSetDef> getsets,
                              const char* const* fields) {
    return P::create_type(repr, methods, std::move(getsets), fields);
  }
};

}  // namespace tarnwick::py
