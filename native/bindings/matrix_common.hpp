// What the Python classes Mat3 and Mat4 share: one class template over the dimension N holding the
// constructor arguments, operator slots, column and row access and the methods whose only difference is the
// size; the value-class protocol (pickling, text form, hash, comparison, list and NumPy forms) comes from
// ValueClass. Each class's own file adds its
// size-specific constructors and methods and creates the type through `MatClass<N>::create`.
#pragma once
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "bindings/classes.hpp"
#include "bindings/value_class.hpp"

namespace tarnwick::py::matrix {

// Only the specialisations for 3 and 4 below are defined, so any other N fails to compile at its
// first use of MatInfo<N>.
template <int N>
struct MatInfo;
template <>
struct MatInfo<3> {
  using M = vm::DMat3;
  static constexpr const char* kName = "Mat3";
  static constexpr ClassId kId = ClassId::Mat3;
  static constexpr const char* kExpect = "a sequence of 9 f64values";
  // Raised as a ValueError by MatTraits::require_args when any column argument is missing.
  static constexpr const char* kRequired = "Mat3 requires x_axis, y_axis, z_axis arguments";
  // These names become the Python method names of the size-specific operations (see the signatures
  // further down), so the same MatClass code gives Mat3 a mul_vec3 and Mat4 a mul_vec4.
  static constexpr const char* kMulVec = "mul_vec3";
  static constexpr const char* kMulTransposeVec = "mul_transpose_vec3";
  static constexpr const char* kMulMat = "mul_mat3";
  static constexpr const char* kAddMat = "add_mat3";
  static constexpr const char* kSubMat = "sub_mat3";
  // Published as the IDENTITY class attribute by MatClass::fill_constants.
  static constexpr const M& kIdentity = vm::kMat3Identity;
  // The trailing nullptr ends the list; it is passed to dict_property and to VC::finish as the
  // field names.
  static inline const char* const kFields[] = {"x_axis", "y_axis", "z_axis", nullptr};
};
template <>
struct MatInfo<4> {
  using M = vm::DMat4;
  static constexpr const char* kName = "Mat4";
  static constexpr ClassId kId = ClassId::Mat4;
  static constexpr const char* kExpect = "a sequence of 16 f64values";
  static constexpr const char* kRequired = "Mat4 requires x_axis, y_axis, z_axis, w_axis arguments";
  static constexpr const char* kMulVec = "mul_vec4";
  static constexpr const char* kMulTransposeVec = "mul_transpose_vec4";
  static constexpr const char* kMulMat = "mul_mat4";
  static constexpr const char* kAddMat = "add_mat4";
  static constexpr const char* kSubMat = "sub_mat4";
  static constexpr const M& kIdentity = vm::kMat4Identity;
  static inline const char* const kFields[] = {"x_axis", "y_axis", "z_axis", "w_axis", nullptr};
};

// Indexed by column number when the axis getters are filled; Mat3 uses only the first three names.
inline constexpr const char* kAxisNames[] = {"x_axis", "y_axis", "z_axis", "w_axis"};

// The value-class description of MatN: nine or sixteen doubles, column by column.
template <int N>
struct MatTraits {
  using Info = MatInfo<N>;
  using Record = typename Info::M;
  static constexpr ClassId kId = Info::kId;
  static constexpr const char* kName = Info::kName;
  // kCount is 9 for Mat3 and 16 for Mat4.
  static constexpr std::size_t kCount = N * N, kRows = N, kCols = N;
  static constexpr const char* kExpect = Info::kExpect;
  static bool convert(PyObject* o, Record* out) { return ArgOf<Record>::convert(o, out); }
  // Every column defaults to None so that the constructor can be called with some or none of them.
  // The function-local static builds the signature once for each N.
  static Sig& ctor_sig() {
    if constexpr (N == 3) {
      static Sig s{kName, "__new__", {{"x_axis", "None"}, {"y_axis", "None"}, {"z_axis", "None"}},
                   SigKind::Constructor};
      return s;
    } else {
      static Sig s{kName, "__new__", {{"x_axis", "None"}, {"y_axis", "None"}, {"z_axis", "None"}, {"w_axis", "None"}},
                   SigKind::Constructor};
      return s;
    }
  }
  // The arguments are the columns.
  static bool read_args(PyObject** bound, Record* out) {
    // Only bound arguments are converted; an absent one leaves out->cols[i] untouched. The loop
    // returns at the first column that fails, and convert_arg reports the error with the signature
    // and the position i.
    for (int i = 0; i < N; ++i)
      if (bound[i] && !convert_arg(ctor_sig(), i, bound[i], to_dvec<N>, &out->cols[i])) return false;
    return true;
  }
  // Fails on the first absent column: for example, Mat4(x, y, z) leaves bound[3] null and raises
  // ValueError with kRequired.
  static bool require_args(PyObject** bound) {
    for (int i = 0; i < N; ++i) {
      if (!bound[i]) {
        PyErr_SetString(PyExc_ValueError, Info::kRequired);
        return false;
      }
    }
    return true;
  }
};

template <int N>
struct MatClass {
  using Info = MatInfo<N>;
  using M = typename Info::M;
  using V = vm::DVec<N>;
  using VC = ValueClass<MatTraits<N>>;
  static constexpr const char* kName = Info::kName;

  // Returns a reference to the matrix stored inside the Python object, so it stays valid only
  // while o is alive.
  static const M& me(PyObject* o) { return VC::me(o); }
  static PyObject* wrap(const M& m) { return VC::wrap(m); }
  // Passed to algebra_slots, so a Mat3 times a vector is checked against Vec3 and a Mat4 against
  // Vec4.
  static constexpr ClassId kVecId = N == 3 ? ClassId::Vec3 : ClassId::Vec4;


  // ---- properties ----------------------------------------------------------------------------------------

  template <int I>
  static PyObject* get_axis(PyObject* self, void*) {
    return to_py(me(self).cols[I]);
  }

  // ---- methods with bodies of their own ------------------------------------------------------------------

  static inline Sig s_col{kName, "col", {{"index"}}};
  static inline Sig s_row{kName, "row", {{"index"}}};
  static PyObject* col(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    std::size_t i;
    // The index is unsigned, so only the upper bound needs checking: on a Mat3, col(2) returns the
    // third column and col(3) raises IndexError.
    if (!parse(s_col, args, nargs, kw, into(to_index, i))) return nullptr;
    if (i >= static_cast<std::size_t>(N)) {
      PyErr_SetString(PyExc_IndexError, "column index out of range");
      return nullptr;
    }
    // row below differs from col only in its error text and in calling vm::row.
    return to_py(vm::col(me(self), static_cast<int>(i)));
  }
  static PyObject* row(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    std::size_t i;
    if (!parse(s_row, args, nargs, kw, into(to_index, i))) return nullptr;
    if (i >= static_cast<std::size_t>(N)) {
      PyErr_SetString(PyExc_IndexError, "row index out of range");
      return nullptr;
    }
    return to_py(vm::row(me(self), static_cast<int>(i)));
  }

  // An immediately invoked lambda lets if constexpr choose the parameter list by N. No parameter
  // has a default, so from_cols needs every column.
  static inline Sig s_from_cols = [] {
    if constexpr (N == 3)
      return Sig{kName, "from_cols", {{"x_axis"}, {"y_axis"}, {"z_axis"}}, SigKind::Static};
    else
      return Sig{kName, "from_cols", {{"x_axis"}, {"y_axis"}, {"z_axis"}, {"w_axis"}}, SigKind::Static};
  }();
  template <std::size_t... I>
  static PyObject* from_cols_impl(PyObject* const* args, Py_ssize_t nargs, PyObject* kw, std::index_sequence<I...>) {
    M m;
    // wrap is reached only after parse has written every column of m.
    if (!parse(s_from_cols, args, nargs, kw, into(to_dvec<N>, m.cols[I])...)) return nullptr;
    return wrap(m);
  }
  // The first parameter is unused because from_cols is a static method.
  static PyObject* from_cols(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    return from_cols_impl(args, nargs, kw, std::make_index_sequence<N>{});
  }

  // ---- methods that call the core directly ---------------------------------------------------------------

  static V diagonal(const M& m) { return vm::diagonal(m); }
  static double determinant(const M& m) { return vm::determinant(m); }
  static M transpose(const M& m) { return vm::transpose(m); }
  static M inverse(const M& m) { return vm::inverse(m); }
  static std::optional<M> try_inverse(const M& m) { return vm::try_inverse(m); }
  static M inverse_or_zero(const M& m) { return vm::inverse_or_zero(m); }
  // The three angle fields are returned in the order a, b, c.
  static std::tuple<double, double, double> to_euler(const M& m, vm::EulerOrder order) {
    vm::EulerAngles e = vm::to_euler(m, order);
    return {e.a, e.b, e.c};
  }
  static V mul_vec(const M& m, const V& v) { return m * v; }
  // The core has a separate function for each size, so one is chosen at compile time.
  static V mul_transpose_vec(const M& m, const V& v) {
    if constexpr (N == 3)
      return vm::mul_transpose_vec3(m, v);
    else
      return vm::mul_transpose_vec4(m, v);
  }
  static M mul_mat(const M& a, const M& b) { return a * b; }
  static M add_mat(const M& a, const M& b) { return a + b; }
  static M sub_mat(const M& a, const M& b) { return a - b; }
  static M mul_scalar(const M& m, double s) { return m * s; }
  static M div_scalar(const M& m, double s) { return m / s; }
  static M mul_diagonal_scale(const M& m, const V& s) { return vm::mul_diagonal_scale(m, s); }
  static M abs(const M& m) { return vm::abs(m); }
  static M recip(const M& m) { return vm::recip(m); }
  static bool is_finite(const M& m) { return vm::is_finite(m); }
  static bool is_nan(const M& m) { return vm::is_nan(m); }

// The macro is undefined right after use so the name does not leak into files that include this
// header.
#define TW_SIG(var, name, ...) static inline Sig var{kName, name, __VA_ARGS__}
  TW_SIG(s_diagonal, "diagonal", {});
  TW_SIG(s_determinant, "determinant", {});
  TW_SIG(s_transpose, "transpose", {});
  TW_SIG(s_inverse, "inverse", {});
  TW_SIG(s_try_inverse, "try_inverse", {});
  TW_SIG(s_inverse_or_zero, "inverse_or_zero", {});
  TW_SIG(s_to_euler, "to_euler", {{"order"}});
  // The names come from MatInfo, so Mat3 gets mul_vec3, mul_mat3 and so on.
  TW_SIG(s_mul_vec, Info::kMulVec, {{"rhs"}});
  TW_SIG(s_mul_transpose_vec, Info::kMulTransposeVec, {{"rhs"}});
  TW_SIG(s_mul_mat, Info::kMulMat, {{"rhs"}});
  TW_SIG(s_add_mat, Info::kAddMat, {{"rhs"}});
  TW_SIG(s_sub_mat, Info::kSubMat, {{"rhs"}});
  TW_SIG(s_mul_scalar, "mul_scalar", {{"rhs"}});
  TW_SIG(s_div_scalar, "div_scalar", {{"rhs"}});
  TW_SIG(s_mul_diagonal_scale, "mul_diagonal_scale", {{"scale"}});
  TW_SIG(s_abs, "abs", {});
  TW_SIG(s_recip, "recip", {});
  TW_SIG(s_is_finite, "is_finite", {});
  TW_SIG(s_is_nan, "is_nan", {});
#undef TW_SIG

  // The table keeps this order: protocol methods first, then the constructors from columns, column
  // and row access, array and NumPy forms, and finally the core operations.
  static std::vector<MethodEntry> methods() {
    std::vector<MethodEntry> m = VC::protocol_methods();
    m.push_back(method<from_cols>(s_from_cols));
    m.push_back(VC::from_cols_array_method());
    m.push_back(VC::from_cols_array_2d_method());
    m.push_back(method<col>(s_col));
    m.push_back(method<row>(s_row));
    m.push_back(VC::to_cols_array_method());
    m.push_back(VC::to_cols_array_2d_method());
    VC::append(m, VC::numpy_methods());
    VC::append(m, {
        method<call_method<&s_diagonal, &diagonal>>(s_diagonal),
        method<call_method<&s_determinant, &determinant>>(s_determinant),
        method<call_method<&s_transpose, &transpose>>(s_transpose),
        method<call_method<&s_inverse, &inverse>>(s_inverse),
        method<call_method<&s_try_inverse, &try_inverse>>(s_try_inverse),
        method<call_method<&s_inverse_or_zero, &inverse_or_zero>>(s_inverse_or_zero),
        method<call_method<&s_to_euler, &to_euler>>(s_to_euler),
        method<call_method<&s_mul_vec, &mul_vec>>(s_mul_vec),
        method<call_method<&s_mul_transpose_vec, &mul_transpose_vec>>(s_mul_transpose_vec),
        method<call_method<&s_mul_mat, &mul_mat>>(s_mul_mat),
        method<call_method<&s_add_mat, &add_mat>>(s_add_mat),
        method<call_method<&s_sub_mat, &sub_mat>>(s_sub_mat),
        method<call_method<&s_mul_scalar, &mul_scalar>>(s_mul_scalar),
        method<call_method<&s_div_scalar, &div_scalar>>(s_div_scalar),
        method<call_method<&s_mul_diagonal_scale, &mul_diagonal_scale>>(s_mul_diagonal_scale),
        method<call_method<&s_abs, &abs>>(s_abs),
        method<call_method<&s_recip, &recip>>(s_recip),
        method<call_method<&s_is_finite, &is_finite>>(s_is_finite),
        method<call_method<&s_is_nan, &is_nan>>(s_is_nan),
    });
    return m;
  }

  // ---- type creation -------------------------------------------------------------------------------------

  static bool fill_constants(PyObject* dict) {
    // && stops at the first failure: if IDENTITY cannot be added, ZERO and NAN are skipped and
    // false is returned.
    return add_class_attr(dict, "IDENTITY", wrap(Info::kIdentity)) &&
           VC::add_filled(dict, {{"ZERO", 0.0}, {"NAN", VC::kNaN}});
  }

  // N + 2 entries: N axis getters, the dict property at index N, and a zeroed last entry that ends
  // the table as Python requires.
  static inline PyGetSetDef getsets[N + 2] = {};

  template <std::size_t... I>
  static void fill_getsets(std::index_sequence<I...>) {
    ((getsets[I] = PyGetSetDef{kAxisNames[I], &get_axis<static_cast<int>(I)>, nullptr, nullptr, nullptr}), ...);
    getsets[N] = dict_property(Info::kFields);
  }

  // `extra` holds the methods of the one class only.
  static PyTypeObject* create(const std::vector<MethodEntry>& extra) {
    // fill_getsets rewrites the static table before tp_getset points at it.
    PyTypeObject* t = VC::begin_type();
    fill_getsets(std::make_index_sequence<N>{});
    // A matrix on the left multiplies a matrix, transforms a column vector or scales by a number; a matrix
    // on the right accepts only a number on the left.
    t->tp_as_number = VC::template algebra_slots<V, kVecId, to_dvec<N>>();
    t->tp_repr = VC::repr;
    t->tp_getset = getsets;
    std::vector<MethodEntry> all = methods();
    // extra is appended after the shared methods, so the class-specific methods come last in the
    // table.
    VC::append(all, extra);
    return VC::finish(all, Info::kFields, fill_constants);
  }
};

}  // namespace tarnwick::py::matrix
