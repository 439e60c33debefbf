// The protocol the value classes Vec2..Affine3 share: construction (vectorcall and tp_new over one
// signature, with the pickle state overriding the arguments), __getnewargs_ex__, equality, hashing,
// abs_diff_eq, the list, NumPy, dict and JSON forms, the text form of the plain classes, their constant
// patterns and the operator shapes several classes have (own type only; division by a number; the
// product of the rotation and matrix classes).
// Every record is a standard-layout run of doubles in storage order, so all of these work on that flat
// run, copied in and out with memcpy; a class file supplies a small traits struct and keeps only its
// operators, its own methods and its constants.
//
// The traits struct:
//   using Record = ...;                         the native record
//   static constexpr ClassId kId;               registry entry
//   static constexpr const char* kName;         bare class name
//   static constexpr std::size_t kCount;        doubles in the record
//   static constexpr std::size_t kRows, kCols;  NumPy shape: kCols == 0 for one dimension of kRows, else
//                                               kRows x kCols read from column-major storage
//   static constexpr const char* kExpect;       expectation text of the state and JSON decoders
//   static bool convert(PyObject*, Record*);    the general argument conversion of the class
//   static Sig& ctor_sig();                     the constructor signature (state parameter last)
//   static bool read_args(PyObject** bound, Record* out);  converts every given constructor argument
//   static bool require_args(PyObject** bound); optional: reports missing arguments when no state is given
#pragma once
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/number_text.hpp"
#include "common/siphash.hpp"
#include "module/arrays.hpp"
#include "module/dispatch.hpp"
#include "module/forms.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"

#include <structmember.h>

namespace tarnwick::py {

template <class T>
struct ValueClass {
  using Record = typename T::Record;
  static constexpr std::size_t kCount = T::kCount;
  static constexpr const char* kName = T::kName;
  static constexpr bool kVector = T::kCols == 0;
  using Flat = std::array<double, kCount>;

  static_assert(sizeof(Record) == kCount * sizeof(double));
  static_assert(std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>);
  static_assert(kVector ? T::kRows == kCount : T::kRows * T::kCols == kCount);

  static inline PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};

  static const Record& me(PyObject* o) { return value_of<Record>(o); }
  static PyObject* wrap(const Record& r) { return wrap_as(T::kId, r); }
  static bool is_own(PyObject* o) { return Py_TYPE(o) == &type; }

  static Flat flat(const Record& r) {
    Flat f;
    std::memcpy(f.data(), &r, sizeof r);
    return f;
  }
  static Record from_flat(const double* v) {
    Record r;
    std::memcpy(&r, v, sizeof r);
    return r;
  }
  static Record filled(double v) {
    Flat f;
    f.fill(v);
    return from_flat(f.data());
  }

  // ---- construction and pickling -------------------------------------------------------------------------

  // Every given argument is converted before the state is looked at, so a bad argument fails even next to
  // a valid state; the state then replaces the arguments, and only without one are missing parts reported.
  static PyObject* from_bound(PyObject** bound) {
    Sig& sig = T::ctor_sig();
    const int state_index = sig.count() - 1;
    Record r{};
    if (!T::read_args(bound, &r)) return nullptr;
    if (bound[state_index]) {
      ByteString state;
      if (!convert_arg(sig, state_index, bound[state_index], to_bytes, &state)) return nullptr;
      Flat f;
      if (!decode_doubles_state(state.view, kCount, T::kExpect, f.data())) return nullptr;
      return wrap(from_flat(f.data()));
    }
    if constexpr (requires(PyObject** b) { T::require_args(b); }) {
      if (!T::require_args(bound)) return nullptr;
    }
    return wrap(r);
  }
  using Ctor = Constructor<&T::ctor_sig, &from_bound>;
  // `read_args` of the classes whose constructor parameters are the doubles themselves, in storage order;
  // parameters not given keep the values already in `out`.
  static bool read_components(PyObject** bound, Record* out) {
    Flat f = flat(*out);
    for (std::size_t i = 0; i < kCount; ++i)
      if (bound[i] && !convert_arg(T::ctor_sig(), static_cast<int>(i), bound[i], to_double, &f[i])) return false;
    *out = from_flat(f.data());
    return true;
  }

  static inline Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
  static PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_getnewargs, args, nargs, kw)) return nullptr;
    return newargs_with_state(encode_doubles_state(flat(me(self)).data(), kCount));
  }

  static inline Sig s_reduce_ex{kName, "__reduce_ex__", {{"protocol"}}};
  static PyObject* reduce_ex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    long protocol;
    if (!parse(s_reduce_ex, args, nargs, kw, into(to_long, protocol))) return nullptr;
    return reduce_with_state(self, encode_doubles_state(flat(me(self)).data(), kCount), protocol);
  }

  // ---- equality, hashing, text -----------------------------------------------------------------------------

  // Only == and != are defined; an exact instance is read directly, anything else through the class's
  // conversion, and an operand that does not convert compares as NotImplemented.
  static PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    Record o;
    if (is_own(other)) {
      o = me(other);
    } else if (!T::convert(other, &o)) {
      if (!discard_trial_error()) return nullptr;
      Py_RETURN_NOTIMPLEMENTED;
    }
    bool eq = me(self) == o;
    return PyBool_FromLong(op == Py_EQ ? eq : !eq);
  }
  // ---- operator patterns shared by several classes ---------------------------------------------------------

  // `a op b` defined only between two instances (the right one possibly through the class's conversion);
  // anything else is left to the interpreter, and so to the other operand's reflected slot.
  template <class Op>
  static PyObject* binary_with_own(PyObject* a, PyObject* b, Op op) {
    if (!is_own(a)) Py_RETURN_NOTIMPLEMENTED;
    if (is_own(b)) return wrap(op(me(a), me(b)));
    Record rb;
    if (!T::convert(b, &rb)) {
      if (!discard_trial_error()) return nullptr;
      Py_RETURN_NOTIMPLEMENTED;
    }
    return wrap(op(me(a), rb));
  }
  // `a / s` with a number on the right only; anything else is NotImplemented.
  static PyObject* divide_by_number(PyObject* a, PyObject* b) {
    if (!is_own(a)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (PyFloat_CheckExact(b)) {
      s = PyFloat_AS_DOUBLE(b);
    } else if (!to_double(b, &s)) {
      if (!discard_trial_error()) return nullptr;
      Py_RETURN_NOTIMPLEMENTED;
    }
    return wrap(me(a) / s);
  }

  // `*` of the rotation and matrix classes. On the left the right operand is tried as the own type (the
  // product), then as the vector kind (the transformed vector), then as a number (scaled); on the right only
  // a number is accepted. Failure raises at once, so the other operand's reflected slot is never consulted.
  // Exact floats and vectors skip the general conversions, which would reject them as the own type anyway.
  template <class Vec, ClassId kVecId, bool (*ToVec)(PyObject*, Vec*)>
  static PyObject* product(PyObject* a, PyObject* b) {
    double s;
    if (is_own(a)) {
      const Record& x = me(a);
      if (is_own(b)) return wrap(x * me(b));
      if (is_exact(b, kVecId)) return to_py(x * value_of<Vec>(b));
      if (PyFloat_CheckExact(b)) return wrap(x * PyFloat_AS_DOUBLE(b));
      Record rb;
      if (T::convert(b, &rb)) return wrap(x * rb);
      if (!discard_trial_error()) return nullptr;
      Vec vb;
      if (ToVec(b, &vb)) return to_py(x * vb);
      if (!discard_trial_error()) return nullptr;
      if (to_double(b, &s)) return wrap(x * s);
    } else {
      if (PyFloat_CheckExact(a)) return wrap(me(b) * PyFloat_AS_DOUBLE(a));
      if (to_double(a, &s)) return wrap(me(b) * s);
    }
    if (!discard_trial_error()) return nullptr;
    PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
    return nullptr;
  }

  // The number slots of the rotation and matrix classes: `+` and `-` with the own type only, `*` as above,
  // `/` by a number, unary minus; no unary plus.
  template <class Vec, ClassId kVecId, bool (*ToVec)(PyObject*, Vec*)>
  static PyNumberMethods* algebra_slots() {
    static PyNumberMethods slots = {};
    slots.nb_add = binary_trampoline<add_own>;
    slots.nb_subtract = binary_trampoline<sub_own>;
    slots.nb_multiply = binary_trampoline<product<Vec, kVecId, ToVec>>;
    slots.nb_true_divide = binary_trampoline<divide_by_number>;
    slots.nb_negative = negate;
    return &slots;
  }
  static PyObject* add_own(PyObject* a, PyObject* b) {
    return binary_with_own(a, b, [](const Record& x, const Record& y) { return x + y; });
  }
  static PyObject* sub_own(PyObject* a, PyObject* b) {
    return binary_with_own(a, b, [](const Record& x, const Record& y) { return x - y; });
  }
  static PyObject* negate(PyObject* a) noexcept { return wrap(-me(a)); }

  static Py_hash_t hash(PyObject* self) noexcept { return hashing::hash_doubles(flat(me(self)).data(), kCount); }

  static void append_numbers(std::string& s, const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) s += ", ";
      text::append_repr_number(s, v[i]);
    }
  }
  static PyObject* to_unicode(const std::string& s) {
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
  }
  // "Vec3(1, 2, 3)" for a vector class; "Mat3([1, 0, 0], [0, 1, 0], [0, 0, 1])", the columns in order, for
  // a matrix class.
  static PyObject* repr(PyObject* self) noexcept {
    try {
      const Flat f = flat(me(self));
      std::string s = kName;
      s += '(';
      if constexpr (kVector) {
        append_numbers(s, f.data(), kCount);
      } else {
        for (std::size_t c = 0; c < T::kCols; ++c) {
          s += c ? ", [" : "[";
          append_numbers(s, f.data() + c * T::kRows, T::kRows);
          s += ']';
        }
      }
      s += ')';
      return to_unicode(s);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
  // "[1, 2, 3]"
  static PyObject* str(PyObject* self) noexcept {
    try {
      std::string s = "[";
      append_numbers(s, flat(me(self)).data(), kCount);
      s += ']';
      return to_unicode(s);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }

  static inline Sig s_abs_diff_eq{kName, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}}};
  static bool abs_diff_eq(const Record& a, const Record& b, double bound) { return vm::abs_diff_eq(a, b, bound); }

  // ---- list forms ------------------------------------------------------------------------------------------

  static bool to_flat_list(PyObject* o, Flat* out) { return to_doubles(o, kCount, out->data()); }
  // kCols sequences of kRows numbers, one per column, by the fixed-length rule at both levels.
  static bool to_nested_list(PyObject* o, Flat* out) {
    if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
    Py_ssize_t len = PyObject_Length(o);
    if (len < 0) return false;
    if (len != static_cast<Py_ssize_t>(T::kCols)) {
      PyErr_Format(PyExc_ValueError, "expected a sequence of length %d (got %zd)", static_cast<int>(T::kCols), len);
      return false;
    }
    for (Py_ssize_t c = 0; c < len; ++c) {
      Ref column(PySequence_GetItem(o, c));
      if (!column || !to_doubles(column.get(), T::kRows, out->data() + c * T::kRows)) return false;
    }
    return true;
  }

  // `<name>()`: the doubles as one list (to_list, to_array, to_cols_array, to_dict).
  template <Sig* S>
  static PyObject* flat_list(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(*S, args, nargs, kw)) return nullptr;
    return list_of_doubles(flat(me(self)).data(), kCount);
  }
  // `<name>()`: one list per column.
  template <Sig* S>
  static PyObject* nested_list(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(*S, args, nargs, kw)) return nullptr;
    return nested_lists_of_doubles(flat(me(self)).data(), T::kCols, T::kRows);
  }
  // A static `<name>(m)` reading the doubles through `Convert`.
  template <Sig* S, bool (*Convert)(PyObject*, Flat*)>
  static PyObject* from_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Flat f;
    if (!parse(*S, args, nargs, kw, into(Convert, f))) return nullptr;
    return wrap(from_flat(f.data()));
  }

  static inline Sig s_to_list{kName, "to_list", {}};
  static inline Sig s_to_array{kName, "to_array", {}};
  static inline Sig s_from_array{kName, "from_array", {{"a"}}, SigKind::Static};
  static inline Sig s_to_cols_array{kName, "to_cols_array", {}};
  static inline Sig s_to_cols_array_2d{kName, "to_cols_array_2d", {}};
  static inline Sig s_from_cols_array{kName, "from_cols_array", {{"m"}}, SigKind::Static};
  static inline Sig s_from_cols_array_2d{kName, "from_cols_array_2d", {{"m"}}, SigKind::Static};

  static MethodEntry to_list_method() { return method<flat_list<&s_to_list>>(s_to_list); }
  static MethodEntry to_array_method() { return method<flat_list<&s_to_array>>(s_to_array); }
  static MethodEntry from_array_method() { return method<from_list<&s_from_array, &to_flat_list>>(s_from_array); }
  static MethodEntry to_cols_array_method() { return method<flat_list<&s_to_cols_array>>(s_to_cols_array); }
  static MethodEntry to_cols_array_2d_method() { return method<nested_list<&s_to_cols_array_2d>>(s_to_cols_array_2d); }
  static MethodEntry from_cols_array_method() {
    return method<from_list<&s_from_cols_array, &to_flat_list>>(s_from_cols_array);
  }
  static MethodEntry from_cols_array_2d_method() {
    return method<from_list<&s_from_cols_array_2d, &to_nested_list>>(s_from_cols_array_2d);
  }

  // ---- NumPy -----------------------------------------------------------------------------------------------

  static PyObject* numpy_of(const Record& r) {
    if constexpr (kVector)
      return numpy_vector(flat(r).data(), kCount);
    else
      return numpy_matrix(flat(r).data(), T::kRows, T::kCols);
  }
  static inline Sig s_to_numpy{kName, "to_numpy", {}};
  static PyObject* to_numpy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_to_numpy, args, nargs, kw)) return nullptr;
    return numpy_of(me(self));
  }
  static inline Sig s_array{kName, "__array__", {{"dtype", "None"}, {"copy", "None"}}};
  static PyObject* array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject *dtype = nullptr, *copy = nullptr;
    if (!parse(s_array, args, nargs, kw, into(to_object, dtype), into(to_object, copy))) return nullptr;
    return array_protocol_result(numpy_of(me(self)), dtype, copy);
  }
  static inline Sig s_from_numpy{kName, "from_numpy", {{"array"}}, SigKind::Static};
  static PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject* a;
    if (!parse(s_from_numpy, args, nargs, kw, into(to_object, a))) return nullptr;
    Flat f;
    bool ok;
    if constexpr (kVector)
      ok = vector_from_numpy(a, kCount, kName, f.data());
    else
      ok = matrix_from_numpy(a, T::kRows, T::kCols, kName, f.data());
    if (!ok) return nullptr;
    return wrap(from_flat(f.data()));
  }

  // ---- dict and JSON forms: the doubles in storage order ---------------------------------------------------

  static inline Sig s_to_dict{kName, "to_dict", {}};
  static inline Sig s_to_json{kName, "to_json", {}};
  static inline Sig s_from_dict{kName, "from_dict", {{"obj"}}, SigKind::Static};
  static inline Sig s_try_from_dict{kName, "try_from_dict", {{"obj"}}, SigKind::Static};
  static inline Sig s_from_json{kName, "from_json", {{"json"}}, SigKind::Static};
  static inline Sig s_try_from_json{kName, "try_from_json", {{"json"}}, SigKind::Static};
  static PyObject* to_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_to_json, args, nargs, kw)) return nullptr;
    return json_of_doubles(flat(me(self)).data(), kCount);
  }
  template <Sig* S, Fallible Mode>
  static PyObject* from_dict(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject* obj;
    if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
    Flat f;
    return decode_form(Mode, [&] { return doubles_from_dict_form(obj, kCount, f.data()); },
                       [&] { return wrap(from_flat(f.data())); });
  }
  template <Sig* S, Fallible Mode>
  static PyObject* from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    PyObject* obj;
    if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
    // Only a failure of the text itself may become None; a non-str argument is always an error.
    if (!PyUnicode_Check(obj)) {
      fail_not_instance(obj, "str");
      note_while_processing(S->param(0).name);
      return nullptr;
    }
    Flat f;
    return decode_form(Mode, [&] { return doubles_from_json(obj, kCount, T::kExpect, f.data()); },
                       [&] { return wrap(from_flat(f.data())); });
  }

  // ---- method groups ---------------------------------------------------------------------------------------

  static std::vector<MethodEntry> protocol_methods() {
    return {method<getnewargs>(s_getnewargs), method<reduce_ex>(s_reduce_ex),
            method<call_method<&s_abs_diff_eq, &abs_diff_eq>>(s_abs_diff_eq)};
  }
  static MethodEntry to_numpy_method() { return method<to_numpy>(s_to_numpy); }
  static MethodEntry array_method() { return method<array>(s_array); }
  static MethodEntry from_numpy_method() { return method<from_numpy>(s_from_numpy); }
  static std::vector<MethodEntry> numpy_methods() { return {to_numpy_method(), array_method(), from_numpy_method()}; }

  // to_dict, to_json
  static std::vector<MethodEntry> dict_json_writers() {
    return {method<flat_list<&s_to_dict>>(s_to_dict), method<to_json>(s_to_json)};
  }
  // from_dict, try_from_dict, from_json, try_from_json
  static std::vector<MethodEntry> dict_json_readers() {
    return {
        method<from_dict<&s_from_dict, Fallible::Raise>>(s_from_dict),
        method<from_dict<&s_try_from_dict, Fallible::ReturnNone>>(s_try_from_dict),
        method<from_json<&s_from_json, Fallible::Raise>>(s_from_json),
        method<from_json<&s_try_from_json, Fallible::ReturnNone>>(s_try_from_json),
    };
  }
  static std::vector<MethodEntry> dict_json_methods() {
    std::vector<MethodEntry> m = dict_json_writers();
    append(m, dict_json_readers());
    return m;
  }
  static void append(std::vector<MethodEntry>& to, const std::vector<MethodEntry>& group) {
    to.insert(to.end(), group.begin(), group.end());
  }

  // ---- type creation ---------------------------------------------------------------------------------------

  // Adds one class attribute per (name, value) with every double of the record set to the value.
  static bool add_filled(PyObject* dict, std::initializer_list<std::pair<const char*, double>> constants) {
    for (const auto& [name, v] : constants)
      if (!add_class_attr(dict, name, wrap(filled(v)))) return false;
    return true;
  }
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  static constexpr double kInf = std::numeric_limits<double>::infinity();

  // Read-only float members, one per double of the record, named by `names` (kCount entries).
  static inline PyMemberDef component_members[kCount + 1] = {};
  static PyMemberDef* make_component_members(const char* const* names) {
    for (std::size_t i = 0; i < kCount; ++i)
      component_members[i] = PyMemberDef{names[i], T_DOUBLE,
                                         static_cast<Py_ssize_t>(offsetof(Box<Record>, value) + i * sizeof(double)),
                                         READONLY, nullptr};
    return component_members;
  }

  static inline const std::string qualified_name = std::string("tarnwick.") + kName;
  // The slots every value class shares; the caller adds its own before `finish`.
  static PyTypeObject* begin_type() {
    PyTypeObject* t = &type;
    init_type_defaults(t, qualified_name.c_str(), sizeof(Box<Record>), T::ctor_sig().doc());
    t->tp_hash = hash;
    t->tp_richcompare = richcompare;
    t->tp_new = Ctor::tp_new;
    t->tp_vectorcall = Ctor::vectorcall;
    return t;
  }
  static PyTypeObject* finish(const std::vector<MethodEntry>& methods, const char* const* fields,
                              bool (*fill)(PyObject*)) {
    type.tp_methods = make_method_table(methods);
    return finish_type(&type, TypeSetup{T::kId, kName, fields, fill});
  }
};

}  // namespace tarnwick::py
