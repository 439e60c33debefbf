// What the Python classes Mat3 and Mat4 share: one class template over the dimension N holding the
// constructor, pickling, text form, hash, comparison, operator slots, column and row access, the list and
// NumPy forms and the methods whose only difference is the size. Each class's own file adds its
// size-specific constructors and methods and creates the type through `MatClass<N>::create`.
#pragma once
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/number_text.hpp"
#include "common/siphash.hpp"
#include "module/arrays.hpp"
#include "module/dispatch.hpp"
#include "module/forms.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py::matrix {

// Per-size constants. Only 3 and 4 are specialised, so MatClass with any other N fails to compile.
template <int N>
struct MatInfo;
template <>
struct MatInfo<3> {
  using M = vm::DMat3;
  static constexpr const char* kName = "Mat3";
  static constexpr const char* kQualified = "tarnwick.Mat3";
  static constexpr ClassId kId = ClassId::Mat3;
  // Used when decoding a pickled state of the wrong length.
  static constexpr const char* kExpect = "a sequence of 9 f64values";
  // Raised by from_bound when no state is given and a column is missing.
  static constexpr const char* kRequired = "Mat3 requires x_axis, y_axis, z_axis arguments";
  // Method names that carry the size, used by the size-dependent Sigs in MatClass.
  static constexpr const char* kMulVec = "mul_vec3";
  static constexpr const char* kMulTransposeVec = "mul_transpose_vec3";
  static constexpr const char* kMulMat = "mul_mat3";
  static constexpr const char* kAddMat = "add_mat3";
  static constexpr const char* kSubMat = "sub_mat3";
  // A reference to the core identity, wrapped into the IDENTITY class attribute.
  static constexpr const M& kIdentity = vm::kMat3Identity;
  static inline const char* const kFields[] = {"x_axis", "y_axis", "z_axis", nullptr};
};
template <>
struct MatInfo<4> {
  using M = vm::DMat4;
  static constexpr const char* kName = "Mat4";
  static constexpr const char* kQualified = "tarnwick.Mat4";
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

// All four axis names; fill_getsets uses only the first N.
inline constexpr const char* kAxisNames[] = {"x_axis", "y_axis", "z_axis", "w_axis"};

template <int N>
struct MatClass {
  using Info = MatInfo<N>;
  using M = typename Info::M;
  using V = vm::DVec<N>;
  // Element count: 9 for Mat3, 16 for Mat4.
  static constexpr int kSize = N * N;
  static constexpr const char* kName = Info::kName;
  // The elements in storage order: column by column.
  using Flat = std::array<double, kSize>;

  // static inline gives one type object per N, shared by every file that includes this header.
  static inline PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};

  static const M& me(PyObject* o) { return value_of<M>(o); }
  static PyObject* wrap(const M& m) { return wrap_as(Info::kId, m); }
  // Exact type checks: these operands skip the general conversions in the operators.
  static bool is_mat(PyObject* o) { return Py_TYPE(o) == &type; }
  static bool is_vec(PyObject* o) { return is_exact(o, N == 3 ? ClassId::Vec3 : ClassId::Vec4); }

  // Copies the raw matrix, which assumes M is exactly N columns of N doubles with no padding. For
  // Mat3, column 1, row 2 lands at index 5.
  static Flat flat(const M& m) {
    Flat f;
    std::memcpy(f.data(), &m, sizeof m);
    return f;
  }
  // Inverse of flat; it reads sizeof M bytes from v, so v must hold kSize doubles.
  static M from_flat(const double* v) {
    M m;
    std::memcpy(&m, v, sizeof m);
    return m;
  }

  // ---- argument kinds -----------------------------------------------------------------------------------

  static bool to_mat(PyObject* o, M* out) { return ArgOf<M>::convert(o, out); }
  // N * N numbers in column order (the fixed-length sequence rule).
  static bool to_cols_flat(PyObject* o, Flat* out) { return to_doubles(o, kSize, out->data()); }
  // N sequences of N numbers, one per column.
  static bool to_cols_nested(PyObject* o, Flat* out) {
    // Same rule as the flat form: a non-sequence is a type error, and len() failing is passed on.
    if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
    Py_ssize_t len = PyObject_Length(o);
    if (len < 0) return false;
    // Exactly N inner sequences are required; for Mat4, three raises ValueError reporting the
    // length it got.
    if (len != N) {
      PyErr_Format(PyExc_ValueError, "expected a sequence of length %d (got %zd)", N, len);
      return false;
    }
    for (Py_ssize_t c = 0; c < N; ++c) {
      Ref column(PySequence_GetItem(o, c));
      // Column c fills v[c*N .. c*N+N-1], matching flat's order.
      if (!column || !to_doubles(column.get(), N, out->data() + c * N)) return false;
    }
    return true;
  }

  // ---- construction and pickling -------------------------------------------------------------------------

  static Sig& ctor_sig() {
    // if constexpr picks the parameter list for the size; the function-local static is built on
    // the first call.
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

  // bound[0..N) are the columns and bound[N] the state, null where absent. Every given argument is
  // converted before the state is looked at, so a bad column is reported even alongside a valid state.
  static PyObject* from_bound(PyObject** bound) {
    // Zeroed so unspecified columns have defined values before the missing-argument check.
    M m{};
    for (int i = 0; i < N; ++i)
      if (bound[i] && !convert_arg(ctor_sig(), i, bound[i], to_dvec<N>, &m.cols[i])) return nullptr;
    // A given state wins, and the columns converted above are discarded.
    if (bound[N]) {
      ByteString state;
      if (!convert_arg(ctor_sig(), N, bound[N], to_bytes, &state)) return nullptr;
      Flat v;
      if (!decode_doubles_state(state.view, kSize, Info::kExpect, v.data())) return nullptr;
      return wrap(from_flat(v.data()));
    }
    // Without a state, all N columns are required; a single missing one raises kRequired.
    for (int i = 0; i < N; ++i) {
      if (!bound[i]) {
        PyErr_SetString(PyExc_ValueError, Info::kRequired);
        return nullptr;
      }
    }
    return wrap(m);
  }
  // noexcept entry point; C++ exceptions become Python errors here. The bound array has N column
  // slots plus one for the state.
  static PyObject* vectorcall(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kw) noexcept {
    try {
      PyObject* bound[N + 1];
      if (!ctor_sig().bind(args, static_cast<Py_ssize_t>(nargsf), kw, bound)) return nullptr;
      return from_bound(bound);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
  // The classic calling convention, used when unpickling calls `cls.__new__(cls, **kwargs)`.
  static PyObject* tp_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
    // Binds the tuple and dict into the same N+1 slots as vectorcall.
    try {
      PyObject* bound[N + 1];
      if (!ctor_sig().bind_tuple(args, kwargs, bound)) return nullptr;
      return from_bound(bound);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }

  static inline Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
  static PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_getnewargs, args, nargs, kw)) return nullptr;
    // Pickling sends only the encoded kSize doubles, which from_bound decodes from its state slot.
    return newargs_with_state(encode_doubles_state(flat(me(self)).data(), kSize));
  }

  // ---- special methods -----------------------------------------------------------------------------------

  // "Mat3([1, 0, 0], [0, 1, 0], [0, 0, 1])": the columns in order.
  static PyObject* repr(PyObject* self) noexcept {
    try {
      const M& m = me(self);
      // The text opens with the class name, so Mat3 and Mat4 differ only here and in the number of
      // columns.
      std::string s = kName;
      s += '(';
      for (int c = 0; c < N; ++c) {
        s += c ? ", [" : "[";
        for (int r = 0; r < N; ++r) {
          if (r) s += ", ";
          // Uses the repr number format, unlike the debug format of Affine3's repr.
          text::append_repr_number(s, m.cols[c].c[r]);
        }
        s += ']';
      }
      s += ')';
      return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
  // Hashes the column-major doubles, the same order as the pickled state.
  static Py_hash_t hash(PyObject* self) noexcept { return hashing::hash_doubles(flat(me(self)).data(), kSize); }

  static PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
    // Only == and != are supported; ordering returns NotImplemented.
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    M o;
    if (is_mat(other)) {
      o = me(other);
    } else if (!to_mat(other, &o)) {
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    bool eq = me(self) == o;
    return PyBool_FromLong(op == Py_EQ ? eq : !eq);
  }

  // `+` and `-` take only a matrix on each side; anything else is left to the interpreter (and to the other
  // operand's reflected slot).
  template <class Op>
  static PyObject* elementwise(PyObject* a, PyObject* b, Op op) {
    // A non-matrix on the left gets NotImplemented, so scalar + matrix is not supported.
    if (!is_mat(a)) Py_RETURN_NOTIMPLEMENTED;
    if (is_mat(b)) return wrap(op(me(a), me(b)));
    M mb;
    if (!to_mat(b, &mb)) {
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    return wrap(op(me(a), mb));
  }
  static PyObject* add(PyObject* a, PyObject* b) {
    return elementwise(a, b, [](const M& x, const M& y) { return x + y; });
  }
  static PyObject* sub(PyObject* a, PyObject* b) {
    return elementwise(a, b, [](const M& x, const M& y) { return x - y; });
  }
  // Only matrix / scalar is supported. Exact floats are read directly, and other numbers go
  // through to_double.
  static PyObject* div(PyObject* a, PyObject* b) {
    if (!is_mat(a)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (PyFloat_CheckExact(b)) {
      s = PyFloat_AS_DOUBLE(b);
    } else if (!to_double(b, &s)) {
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    return wrap(me(a) / s);
  }
  // A matrix on the left tries the right operand as a matrix, then as a column vector, then as a scalar; a
  // matrix on the right accepts only a scalar on the left. Failure raises at once, so the other operand's
  // reflected slot is never consulted. Exact floats and vectors skip the general conversions, which would
  // reject them as matrices anyway.
  static PyObject* mul(PyObject* a, PyObject* b) {
    double s;
    if (is_mat(a)) {
      // The order matters: an operand accepted by to_mat is never tried as a vector, and one
      // accepted as a vector is never tried as a scalar.
      if (is_mat(b)) return wrap(me(a) * me(b));
      if (PyFloat_CheckExact(b)) return wrap(me(a) * PyFloat_AS_DOUBLE(b));
      // Matrix times vector returns a vector through to_py, not a matrix.
      if (is_vec(b)) return to_py(me(a) * value_of<V>(b));
      M mb;
      if (to_mat(b, &mb)) return wrap(me(a) * mb);
      PyErr_Clear();
      V vb;
      // Only reached after to_mat failed and its error was cleared.
      if (to_dvec<N>(b, &vb)) return to_py(me(a) * vb);
      PyErr_Clear();
      if (to_double(b, &s)) return wrap(me(a) * s);
    } else {
      // Here the matrix is on the right, so 2.0 * m takes this path, while a non-float such as an
      // int goes through to_double.
      if (PyFloat_CheckExact(a)) return wrap(me(b) * PyFloat_AS_DOUBLE(a));
      if (to_double(a, &s)) return wrap(me(b) * s);
    }
    // Any conversion error left by to_double is cleared, so only the fixed TypeError below reaches
    // the caller.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
    return nullptr;
  }
  // Unary minus; no conversions are needed, so it cannot fail before wrapping.
  static PyObject* neg(PyObject* a) noexcept { return wrap(-me(a)); }

  // ---- properties ----------------------------------------------------------------------------------------

  template <int I>
  static PyObject* get_axis(PyObject* self, void*) {
    // One getter per axis index, returning that column as a new vector.
    return to_py(me(self).cols[I]);
  }

  // ---- methods with bodies of their own ------------------------------------------------------------------

  static inline Sig s_col{kName, "col", {{"index"}}};
  static inline Sig s_row{kName, "row", {{"index"}}};
  static PyObject* col(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    std::size_t i;
    if (!parse(s_col, args, nargs, kw, into(to_index, i))) return nullptr;
    // Indices at or past N raise IndexError; for Mat3, col(3) fails.
    if (i >= static_cast<std::size_t>(N)) {
      PyErr_SetString(PyExc_IndexError, "column index out of range");
      return nullptr;
    }
    return to_py(vm::col(me(self), static_cast<int>(i)));
  }
  static PyObject* row(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    std::size_t i;
    if (!parse(s_row, args, nargs, kw, into(to_index, i))) return nullptr;
    if (i >= static_cast<std::size_t>(N)) {
      PyErr_SetString(PyExc_IndexError, "row index out of range");
      return nullptr;
    }
    // vm::row gathers row i across all columns, whereas col returns a stored column.
    return to_py(vm::row(me(self), static_cast<int>(i)));
  }

  // A lambda is used so that if constexpr can pick the parameter list for the size.
  static inline Sig s_from_cols = [] {
    if constexpr (N == 3)
      return Sig{kName, "from_cols", {{"x_axis"}, {"y_axis"}, {"z_axis"}}, SigKind::Static};
    else
      return Sig{kName, "from_cols", {{"x_axis"}, {"y_axis"}, {"z_axis"}, {"w_axis"}}, SigKind::Static};
  }();
  template <std::size_t... I>
  static PyObject* from_cols_impl(PyObject* const* args, Py_ssize_t nargs, PyObject* kw, std::index_sequence<I...>) {
    M m;
    // The pack expands into one into(to_dvec<N>, m.cols[I]) per column, so each argument is
    // written straight into its column.
    if (!parse(s_from_cols, args, nargs, kw, into(to_dvec<N>, m.cols[I])...)) return nullptr;
    return wrap(m);
  }
  static PyObject* from_cols(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    return from_cols_impl(args, nargs, kw, std::make_index_sequence<N>{});
  }

  static inline Sig s_from_cols_array{kName, "from_cols_array", {{"m"}}, SigKind::Static};
  static inline Sig s_from_cols_array_2d{kName, "from_cols_array_2d", {{"m"}}, SigKind::Static};
  template <Sig* S, bool (*Convert)(PyObject*, Flat*)>
  static PyObject* from_cols_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Flat v;
    if (!parse(*S, args, nargs, kw, into(Convert, v))) return nullptr;
    // The shared body for the flat and nested forms, parameterised by Sig and converter.
    return wrap(from_flat(v.data()));
  }

  static inline Sig s_to_cols_array{kName, "to_cols_array", {}};
  static inline Sig s_to_cols_array_2d{kName, "to_cols_array_2d", {}};
  static PyObject* to_cols_array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_to_cols_array, args, nargs, kw)) return nullptr;
    return list_of_doubles(flat(me(self)).data(), kSize);
  }
  static PyObject* to_cols_array_2d(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_to_cols_array_2d, args, nargs, kw)) return nullptr;
    // N inner lists, each one a column.
    return nested_lists_of_doubles(flat(me(self)).data(), N, N);
  }

  static inline Sig s_to_numpy{kName, "to_numpy", {}};
  static PyObject* to_numpy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_to_numpy, args, nargs, kw)) return nullptr;
    // NumPy rows and columns match the matrix's: element [r][c] is column c, row r.
    return numpy_matrix(flat(me(self)).data(), N, N);
  }
  static inline Sig s_array{kName, "__array__", {{"dtype", "None"}, {"copy", "None"}}};
  static PyObject* array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject *dtype = nullptr, *copy = nullptr;
    if (!parse(s_array, args, nargs, kw, into(to_object, dtype), into(to_object, copy))) return nullptr;
    return array_protocol_result(numpy_matrix(flat(me(self)).data(), N, N), dtype, copy);
  }
  static inline Sig s_from_numpy{kName, "from_numpy", {{"array"}}, SigKind::Static};
  static PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject* a;
    if (!parse(s_from_numpy, args, nargs, kw, into(to_object, a))) return nullptr;
    Flat v;
    // The array must be N by N; its values are read back into column-major order.
    if (!matrix_from_numpy(a, N, N, kName, v.data())) return nullptr;
    return wrap(from_flat(v.data()));
  }

  // ---- methods that call the core directly ---------------------------------------------------------------

  static bool abs_diff_eq(const M& a, const M& b, double bound) { return vm::abs_diff_eq(a, b, bound); }
  static V diagonal(const M& m) { return vm::diagonal(m); }
  static double determinant(const M& m) { return vm::determinant(m); }
  static M transpose(const M& m) { return vm::transpose(m); }
  static M inverse(const M& m) { return vm::inverse(m); }
  // Returns an optional; the empty case is how try_inverse reports a matrix with no inverse.
  static std::optional<M> try_inverse(const M& m) { return vm::try_inverse(m); }
  static M inverse_or_zero(const M& m) { return vm::inverse_or_zero(m); }
  // The order comes from to_euler_order, so only EulerRot instances are accepted; the three angles
  // are returned as a tuple.
  static std::tuple<double, double, double> to_euler(const M& m, vm::EulerOrder order) {
    vm::EulerAngles e = vm::to_euler(m, order);
    return {e.a, e.b, e.c};
  }
  static V mul_vec(const M& m, const V& v) { return m * v; }
  // The core function is chosen by size at compile time.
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

// Static inline signatures; the size-dependent names come from Info.
#define TW_SIG(var, name, ...) static inline Sig var{kName, name, __VA_ARGS__}
  TW_SIG(s_abs_diff_eq, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}});
  TW_SIG(s_diagonal, "diagonal", {});
  TW_SIG(s_determinant, "determinant", {});
  TW_SIG(s_transpose, "transpose", {});
  TW_SIG(s_inverse, "inverse", {});
  TW_SIG(s_try_inverse, "try_inverse", {});
  TW_SIG(s_inverse_or_zero, "inverse_or_zero", {});
  TW_SIG(s_to_euler, "to_euler", {{"order"}});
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

  // Methods shared by both sizes; create appends each class's own list after them.
  static std::vector<MethodEntry> methods() {
    return {
        method<getnewargs>(s_getnewargs),
        method<call_method<&s_abs_diff_eq, &abs_diff_eq>>(s_abs_diff_eq),
        method<from_cols>(s_from_cols),
        method<from_cols_list<&s_from_cols_array, &to_cols_flat>>(s_from_cols_array),
        method<from_cols_list<&s_from_cols_array_2d, &to_cols_nested>>(s_from_cols_array_2d),
        method<col>(s_col),
        method<row>(s_row),
        method<to_cols_array>(s_to_cols_array),
        method<to_cols_array_2d>(s_to_cols_array_2d),
        method<to_numpy>(s_to_numpy),
        method<array>(s_array),
        method<from_numpy>(s_from_numpy),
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
    };
  }

  // ---- type creation -------------------------------------------------------------------------------------

  static bool fill_constants(PyObject* dict) {
    // ZERO is a value-initialised M, which is all zeros; NAN is built from a flat array of quiet
    // NaNs.
    Flat nan;
    nan.fill(std::numeric_limits<double>::quiet_NaN());
    return add_class_attr(dict, "IDENTITY", wrap(Info::kIdentity)) && add_class_attr(dict, "ZERO", wrap(M{})) &&
           add_class_attr(dict, "NAN", wrap(from_flat(nan.data())));
  }

  // N axis getters, then the dict property, then a zeroed terminator entry.
  static inline PyGetSetDef getsets[N + 2] = {};
  static inline PyNumberMethods number = {};

  // The fold expression fills getsets[0..N) with get_axis<I> under the matching name from
  // kAxisNames.
  template <std::size_t... I>
  static void fill_getsets(std::index_sequence<I...>) {
    ((getsets[I] = PyGetSetDef{kAxisNames[I], &get_axis<static_cast<int>(I)>, nullptr, nullptr, nullptr}), ...);
    getsets[N] = dict_property(Info::kFields);
  }

  // `extra` holds the methods of the one class only.
  static PyTypeObject* create(const std::vector<MethodEntry>& extra) {
    // Writes into the shared static type object, so it is meant to run once per size.
    PyTypeObject* t = &type;
    init_type_defaults(t, Info::kQualified, sizeof(Box<M>), ctor_sig().doc());
    fill_getsets(std::make_index_sequence<N>{});
    // Each binary slot goes through binary_trampoline; neg is installed directly.
    number.nb_add = binary_trampoline<add>;
    number.nb_subtract = binary_trampoline<sub>;
    number.nb_multiply = binary_trampoline<mul>;
    number.nb_true_divide = binary_trampoline<div>;
    number.nb_negative = neg;
    t->tp_as_number = &number;
    t->tp_repr = repr;
    t->tp_hash = hash;
    t->tp_richcompare = richcompare;
    t->tp_getset = getsets;
    std::vector<MethodEntry> all = methods();
    // Class-specific methods are added after the shared ones in the same table.
    all.insert(all.end(), extra.begin(), extra.end());
    t->tp_methods = make_method_table(all);
    t->tp_new = tp_new;
    t->tp_vectorcall = vectorcall;
    return finish_type(t, TypeSetup{Info::kId, kName, Info::kFields, fill_constants});
  }
};

}  // namespace tarnwick::py::matrix
