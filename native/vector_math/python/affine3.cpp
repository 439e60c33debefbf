// The Python class Affine3: a 3x3 linear part and a translation. Composition is the only operator, and
// the record's twelve doubles (matrix columns, then translation) are the flat order of every form: state,
// hash, lists, dict and JSON.
#include <array>
#include <limits>
#include <string>
#include <tuple>

#include "common/number_text.hpp"
#include "common/siphash.hpp"
#include "module/arrays.hpp"
#include "module/dispatch.hpp"
#include "module/forms.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {

using vm::DAffine3;
using vm::DMat3;
using vm::DMat4;
using vm::DQuat;
using vm::DVec3;

// Gives the rest of the module a way to turn a DAffine3 into a Python Affine3; its body matches
// the file-local wrap below.
PyObject* to_py(const DAffine3& v) { return wrap_as(ClassId::Affine3, v); }

namespace {

// Class name used in every Sig of this file, so argument errors and docs name Affine3.
constexpr const char* kName = "Affine3";
// Text passed to decode_doubles_state and doubles_from_json, which use it when a pickled state or
// JSON text holds the wrong shape.
constexpr const char* kExpect = "a sequence of 12 f64values";
// Twelve doubles: the nine of the 3x3 linear part followed by the three of the translation.
constexpr std::size_t kCount = 12;
// Null-terminated attribute names, handed both to dict_property and to TypeSetup; the order is
// linear part, then translation.
const char* const kFields[] = {"matrix3", "translation", nullptr};

// The single type object for Affine3, filled in by create_affine3_type. is_affine compares against
// its address, so only objects of exactly this type skip conversion.
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};

using Flat = std::array<double, kCount>;

// Reads the DAffine3 stored in a Python object; callers use it only on self or after is_affine has
// passed.
const DAffine3& me(PyObject* o) { return value_of<DAffine3>(o); }
PyObject* wrap(const DAffine3& a) { return wrap_as(ClassId::Affine3, a); }
bool is_affine(PyObject* o) { return Py_TYPE(o) == &type; }

// Column-major layout: element (column c, row r) goes to index c*3+r, so column 1, row 2 lands at
// f[5], and the translation fills f[9..11]. State, hash, lists, JSON and NumPy all read this
// order.
Flat flatten(const DAffine3& a) {
  Flat f;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) f[c * 3 + r] = a.m.cols[c].c[r];
  for (int r = 0; r < 3; ++r) f[9 + r] = a.t.c[r];
  return f;
}
// Exact inverse of flatten. It reads twelve doubles from f, so every caller must pass a buffer of
// at least kCount values.
DAffine3 unflatten(const double* f) {
  DAffine3 a;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) a.m.cols[c].c[r] = f[c * 3 + r];
  for (int r = 0; r < 3; ++r) a.t.c[r] = f[9 + r];
  return a;
}

// ---- construction and pickling ---------------------------------------------------------------------------

Sig s_new{kName, "__new__", {{"translation", "None"}, {"rotation", "None"}}, SigKind::Constructor};

// Every given argument is converted before the state is looked at, so a bad argument fails even when a
// state is present; only then are missing parts reported.
PyObject* from_bound(PyObject** bound) {
  // Both parts start zeroed so they hold defined values even on the state path, where they are
  // ignored.
  DVec3 t{};
  DMat3 m{};
  // bound holds translation, rotation and state in that order, each null when absent; s_new lists
  // two parameters, and the third slot carries the pickled state.
  if (bound[0] && !convert_arg(s_new, 0, bound[0], to_vec3, &t)) return nullptr;
  // The argument named rotation is converted as a full Mat3 and becomes the linear part unchanged.
  if (bound[1] && !convert_arg(s_new, 1, bound[1], to_mat3, &m)) return nullptr;
  // When a state is given it wins: the translation and matrix converted above are discarded.
  if (bound[2]) {
    ByteString state;
    if (!convert_arg(s_new, 2, bound[2], to_bytes, &state)) return nullptr;
    Flat f;
    // The state must decode to exactly twelve doubles in flatten's order; any other length raises
    // with kExpect.
    if (!decode_doubles_state(state.view, kCount, kExpect, f.data())) return nullptr;
    return wrap(unflatten(f.data()));
  }
  // Without a state, both parts are required; supplying only one raises ValueError rather than
  // building a partial transform.
  if (!bound[0] || !bound[1]) {
    PyErr_SetString(PyExc_ValueError, "Affine3 requires translation and rotation arguments");
    return nullptr;
  }
  // The aggregate takes the linear part first and the translation second, the reverse of the
  // argument order.
  return wrap(DAffine3{m, t});
}
// Fast calling path for Affine3(...). It is noexcept, so any C++ exception is caught and turned
// into a Python error instead of unwinding into the interpreter.
PyObject* vectorcall(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kw) noexcept {
  try {
    PyObject* bound[3];
    if (!s_new.bind(args, static_cast<Py_ssize_t>(nargsf), kw, bound)) return nullptr;
    return from_bound(bound);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}
// The classic calling convention, used when unpickling calls `cls.__new__(cls, **kwargs)`.
PyObject* tp_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  try {
    PyObject* bound[3];
    if (!s_new.bind_tuple(args, kwargs, bound)) return nullptr;
    return from_bound(bound);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
// Pickling hands back only the encoded twelve doubles as state; unpickling feeds them to
// from_bound's third slot, which needs no translation or rotation.
PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_getnewargs, args, nargs, kw)) return nullptr;
  return newargs_with_state(encode_doubles_state(flatten(me(self)).data(), kCount));
}

// ---- special methods -------------------------------------------------------------------------------------

// The debug form names the native types, so the tags are the core's own type names.
void append_debug_vec3(std::string& s, const DVec3& v) {
  // Each vector is printed as DVec3(a, b, c) using the debug number format, with ", " written
  // before every component but the first.
  s += "DVec3(";
  for (int i = 0; i < 3; ++i) {
    if (i) s += ", ";
    text::append_debug_number(s, v.c[i]);
  }
  s += ')';
}
PyObject* repr(PyObject* self) noexcept {
  try {
    // Each label carries its own leading separator, so the loop needs no first-item test. The
    // output reads Affine3(matrix3=DMat3 { x_axis: DVec3(...), y_axis: ..., z_axis: ... },
    // translation=DVec3(...)).
    static const char* const axis[] = {"x_axis: ", ", y_axis: ", ", z_axis: "};
    const DAffine3& a = me(self);
    std::string s = "Affine3(matrix3=DMat3 { ";
    for (int c = 0; c < 3; ++c) {
      s += axis[c];
      append_debug_vec3(s, a.m.cols[c]);
    }
    s += " }, translation=";
    append_debug_vec3(s, a.t);
    s += ')';
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

// Hashes the twelve doubles in flatten's order, so two objects with the same stored values get the
// same hash.
Py_hash_t hash(PyObject* self) noexcept { return hashing::hash_doubles(flatten(me(self)).data(), kCount); }

// Only == and != are supported. Ordering operators return NotImplemented, so Python raises
// TypeError for <, > and the like.
PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  DAffine3 o;
  // An exact Affine3 is read directly. Any other operand goes through to_affine3, and if that
  // fails, its error is cleared and NotImplemented lets Python try the other side or fall back to
  // its default equality.
  if (is_affine(other)) {
    o = me(other);
  } else if (!to_affine3(other, &o)) {
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
  bool eq = me(self) == o;
  return PyBool_FromLong(op == Py_EQ ? eq : !eq);
}

// Composition only: `a * b` applies b first. Anything but an Affine3 (or an object offering its
// attributes) on the right, or a non-Affine3 on the left, is left to the interpreter.
PyObject* mul(PyObject* a, PyObject* b) {
  // A non-Affine3 on the left means Python reached this slot through the right operand; returning
  // NotImplemented leaves the product to the other type.
  if (!is_affine(a)) Py_RETURN_NOTIMPLEMENTED;
  // Exact Affine3 operands skip the general conversion.
  if (is_affine(b)) return wrap(me(a) * me(b));
  DAffine3 rhs;
  // A right operand that to_affine3 rejects, such as a plain number, gets NotImplemented after its
  // conversion error is cleared, so a TypeError is left to Python.
  if (!to_affine3(b, &rhs)) {
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
  return wrap(me(a) * rhs);
}

// Both getters return new Mat3 or Vec3 objects through to_py. Their setters are null in getsets,
// which makes the attributes read-only.
PyObject* get_matrix3(PyObject* self, void*) { return to_py(me(self).m); }
PyObject* get_translation(PyObject* self, void*) { return to_py(me(self).t); }

// ---- static constructors with bodies of their own ---------------------------------------------------------

// A Vec3 first (a translation), then a Mat3 (a linear part); the conversion errors of both forms are
// replaced by one message naming the two accepted kinds.
bool to_vec3_or_mat3(PyObject* o, DAffine3* out) {
  DVec3 t;
  // Vec3 is tried first, so an input that both converters would accept becomes a translation, not
  // a linear part.
  if (to_vec3(o, &t)) {
    *out = vm::affine3_from_translation(t);
    return true;
  }
  // The Vec3 conversion error is cleared before the Mat3 attempt, so a failed first try does not
  // linger.
  PyErr_Clear();
  DMat3 m;
  if (to_mat3(o, &m)) {
    *out = vm::affine3_from_mat3(m);
    return true;
  }
  PyErr_Clear();
  // Both conversion errors have been cleared, so the caller sees only this one message.
  PyErr_SetString(PyExc_TypeError, "expected Vec3 or Mat3");
  return false;
}
Sig s_just{kName, "just", {{"component"}}, SigKind::Static};
PyObject* just(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  DAffine3 a;
  // The single component argument goes through to_vec3_or_mat3, so just(v) gives a pure
  // translation and just(m) a pure linear map.
  if (!parse(s_just, args, nargs, kw, into(to_vec3_or_mat3, a))) return nullptr;
  return wrap(a);
}

// Twelve numbers in flatten's order: three columns, then the translation.
bool flat_from_sequence(PyObject* o, Flat* out) { return to_doubles(o, kCount, out->data()); }
// Four columns of three numbers each, by the fixed-length rule at both levels.
bool flat_from_nested(PyObject* o, Flat* out) {
  // A non-sequence is reported as the wrong type before any length check.
  if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
  Py_ssize_t len = PyObject_Length(o);
  // A negative length means len() itself raised, and that error is passed on unchanged.
  if (len < 0) return false;
  // Exactly four inner sequences are required; for example, three columns without a translation
  // raises ValueError reporting the length it got.
  if (len != 4) {
    PyErr_Format(PyExc_ValueError, "expected a sequence of length %d (got %zd)", 4, len);
    return false;
  }
  // Column c fills f[3c..3c+2], so the fourth inner list lands at 9..11 as the translation. For
  // example, [[1,0,0],[0,1,0],[0,0,1],[5,6,7]] gives the identity linear part with translation
  // (5,6,7).
  for (Py_ssize_t c = 0; c < 4; ++c) {
    // Ref owns the new reference from PySequence_GetItem and is null when the item lookup raised.
    Ref col(PySequence_GetItem(o, c));
    if (!col || !to_doubles(col.get(), 3, out->data() + 3 * c)) return false;
  }
  return true;
}
Sig s_from_cols_array{kName, "from_cols_array", {{"m"}}, SigKind::Static};
Sig s_from_cols_array_2d{kName, "from_cols_array_2d", {{"m"}}, SigKind::Static};
// One body serves both from_cols_array variants; the Sig and the converter are fixed at compile
// time.
template <Sig* S, bool (*Convert)(PyObject*, Flat*)>
PyObject* from_flat(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  Flat f;
  if (!parse(*S, args, nargs, kw, into(Convert, f))) return nullptr;
  return wrap(unflatten(f.data()));
}

// ---- methods with bodies of their own ---------------------------------------------------------------------

std::tuple<DVec3, DQuat, DVec3> to_scale_rotation_translation(const DAffine3& a) {
  // The core result is repacked as a tuple in the order scale, rotation, translation.
  vm::ScaleRotationTranslation d = vm::to_scale_rotation_translation(a);
  return {d.scale, d.rotation, d.translation};
}
// Thin forwards to the core, giving call_method and call_static plain functions; some table
// entries name core functions directly instead.
bool abs_diff_eq(const DAffine3& a, const DAffine3& b, double bound) { return vm::abs_diff_eq(a, b, bound); }
bool is_finite(const DAffine3& a) { return vm::is_finite(a); }
bool is_nan(const DAffine3& a) { return vm::is_nan(a); }
DAffine3 inverse(const DAffine3& a) { return vm::inverse(a); }
DVec3 transform_point3(const DAffine3& a, const DVec3& p) { return vm::transform_point3(a, p); }
DVec3 transform_vector3(const DAffine3& a, const DVec3& v) { return vm::transform_vector3(a, v); }
DAffine3 from_cols(const DVec3& x, const DVec3& y, const DVec3& z, const DVec3& w) {
  return vm::affine3_from_cols(x, y, z, w);
}
DAffine3 from_scale(const DVec3& s) { return vm::affine3_from_scale(s); }
DAffine3 from_translation(const DVec3& t) { return vm::affine3_from_translation(t); }
DAffine3 from_mat3(const DMat3& m) { return vm::affine3_from_mat3(m); }
DAffine3 from_mat3_translation(const DMat3& m, const DVec3& t) { return vm::affine3_from_mat3_translation(m, t); }
DAffine3 from_mat4(const DMat4& m) { return vm::affine3_from_mat4(m); }

Sig s_to_cols_array{kName, "to_cols_array", {}};
Sig s_to_cols_array_2d{kName, "to_cols_array_2d", {}};
Sig s_to_dict{kName, "to_dict", {}};
template <Sig* S>
PyObject* to_list(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(*S, args, nargs, kw)) return nullptr;
  return list_of_doubles(flatten(me(self)).data(), kCount);
}
PyObject* to_cols_array_2d(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_cols_array_2d, args, nargs, kw)) return nullptr;
  // Four inner lists of three: the three columns of the linear part, then the translation.
  return nested_lists_of_doubles(flatten(me(self)).data(), 4, 3);
}

// NumPy: the 3x4 matrix whose last column is the translation, which is exactly the column-major flat order.
Sig s_to_numpy{kName, "to_numpy", {}};
PyObject* to_numpy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_numpy, args, nargs, kw)) return nullptr;
  return numpy_matrix(flatten(me(self)).data(), 3, 4);
}
Sig s_array{kName, "__array__", {{"dtype", "None"}, {"copy", "None"}}};
// Implements NumPy's __array__ protocol: it builds the same 3x4 matrix as to_numpy, and
// array_protocol_result then applies dtype and copy.
PyObject* array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject *dtype = nullptr, *copy = nullptr;
  if (!parse(s_array, args, nargs, kw, into(to_object, dtype), into(to_object, copy))) return nullptr;
  return array_protocol_result(numpy_matrix(flatten(me(self)).data(), 3, 4), dtype, copy);
}
Sig s_from_numpy{kName, "from_numpy", {{"array"}}, SigKind::Static};
PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* a;
  if (!parse(s_from_numpy, args, nargs, kw, into(to_object, a))) return nullptr;
  Flat f;
  // The input must be a 3x4 matrix; its values are read into flatten's order, so column 3 becomes
  // the translation.
  if (!matrix_from_numpy(a, 3, 4, kName, f.data())) return nullptr;
  return wrap(unflatten(f.data()));
}

Sig s_to_json{kName, "to_json", {}};
Sig s_from_dict{kName, "from_dict", {{"obj"}}, SigKind::Static};
Sig s_try_from_dict{kName, "try_from_dict", {{"obj"}}, SigKind::Static};
Sig s_from_json{kName, "from_json", {{"json"}}, SigKind::Static};
Sig s_try_from_json{kName, "try_from_json", {{"json"}}, SigKind::Static};
PyObject* to_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_json, args, nargs, kw)) return nullptr;
  // Writes the twelve doubles in flatten's order, the same order from_json expects.
  return json_of_doubles(flatten(me(self)).data(), kCount);
}
template <Sig* S, Fallible Mode>
PyObject* from_dict(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* obj;
  if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
  Flat f;
  return decode_form(Mode, [&] { return doubles_from_dict_form(obj, kCount, f.data()); },
                     [&] { return wrap(unflatten(f.data())); });
}
template <Sig* S, Fallible Mode>
PyObject* from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* obj;
  if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
  // A non-str argument raises even under ReturnNone, because this check returns before decode_form
  // sees Mode.
  if (!PyUnicode_Check(obj)) {
    fail_not_instance(obj, "str");
    // Adds a note naming the json parameter to the type error just set.
    note_while_processing(S->param(0).name);
    return nullptr;
  }
  Flat f;
  return decode_form(Mode, [&] { return doubles_from_json(obj, kCount, kExpect, f.data()); },
                     [&] { return wrap(unflatten(f.data())); });
}

// ---- method table ------------------------------------------------------------------------------------------

#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
// Same as TW_SIG but marks the signature static, so the method is called on the class.
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
TW_SIG(s_abs_diff_eq, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}});
TW_SIG(s_transform_point3, "transform_point3", {{"rhs"}});
TW_SIG(s_transform_vector3, "transform_vector3", {{"rhs"}});
TW_SIG(s_inverse, "inverse", {});
TW_SIG(s_to_scale_rotation_translation, "to_scale_rotation_translation", {});
TW_SIG(s_is_finite, "is_finite", {});
TW_SIG(s_is_nan, "is_nan", {});
// Four three-component columns in flatten's column order.
TW_STATIC_SIG(s_from_cols, "from_cols", {{"x_axis"}, {"y_axis"}, {"z_axis"}, {"w_axis"}});
TW_STATIC_SIG(s_from_scale, "from_scale", {{"scale"}});
TW_STATIC_SIG(s_from_quat, "from_quat", {{"rotation"}});
TW_STATIC_SIG(s_from_axis_angle, "from_axis_angle", {{"axis"}, {"angle"}});
TW_STATIC_SIG(s_from_rotation_x, "from_rotation_x", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_y, "from_rotation_y", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_z, "from_rotation_z", {{"angle"}});
TW_STATIC_SIG(s_from_translation, "from_translation", {{"translation"}});
TW_STATIC_SIG(s_from_mat3, "from_mat3", {{"mat3"}});
TW_STATIC_SIG(s_from_mat3_translation, "from_mat3_translation", {{"mat3"}, {"translation"}});
TW_STATIC_SIG(s_from_rotation_translation, "from_rotation_translation", {{"rotation"}, {"translation"}});
TW_STATIC_SIG(s_from_scale_rotation_translation, "from_scale_rotation_translation",
              {{"scale"}, {"rotation"}, {"translation"}});
TW_STATIC_SIG(s_from_mat4, "from_mat4", {{"m"}});
// look_to takes a direction, while look_at below takes a target point.
TW_STATIC_SIG(s_look_to_rh, "look_to_rh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_to_lh, "look_to_lh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_at_rh, "look_at_rh", {{"eye"}, {"center"}, {"up"}});
TW_STATIC_SIG(s_look_at_lh, "look_at_lh", {{"eye"}, {"center"}, {"up"}});
#undef TW_SIG
#undef TW_STATIC_SIG

// Each entry pairs a Sig with its handler. Handlers built with call_static use Sigs declared
// Static, and call_method ones use instance Sigs.
std::vector<MethodEntry> methods() {
  return {
      method<getnewargs>(s_getnewargs),
      method<call_method<&s_abs_diff_eq, &abs_diff_eq>>(s_abs_diff_eq),
      method<just>(s_just),
      method<call_static<&s_from_cols, &from_cols>>(s_from_cols),
      method<from_flat<&s_from_cols_array, &flat_from_sequence>>(s_from_cols_array),
      method<from_flat<&s_from_cols_array_2d, &flat_from_nested>>(s_from_cols_array_2d),
      method<call_static<&s_from_scale, &from_scale>>(s_from_scale),
      method<call_static<&s_from_quat, &vm::affine3_from_quat>>(s_from_quat),
      method<call_static<&s_from_axis_angle, &vm::affine3_from_axis_angle>>(s_from_axis_angle),
      method<call_static<&s_from_rotation_x, &vm::affine3_from_rotation_x>>(s_from_rotation_x),
      method<call_static<&s_from_rotation_y, &vm::affine3_from_rotation_y>>(s_from_rotation_y),
      method<call_static<&s_from_rotation_z, &vm::affine3_from_rotation_z>>(s_from_rotation_z),
      method<call_static<&s_from_translation, &from_translation>>(s_from_translation),
      method<call_static<&s_from_mat3, &from_mat3>>(s_from_mat3),
      method<call_static<&s_from_mat3_translation, &from_mat3_translation>>(s_from_mat3_translation),
      method<call_static<&s_from_rotation_translation, &vm::affine3_from_rotation_translation>>(
          s_from_rotation_translation),
      method<call_static<&s_from_scale_rotation_translation, &vm::affine3_from_scale_rotation_translation>>(
          s_from_scale_rotation_translation),
      method<call_static<&s_from_mat4, &from_mat4>>(s_from_mat4),
      method<call_static<&s_look_to_rh, &vm::affine3_look_to_rh>>(s_look_to_rh),
      method<call_static<&s_look_to_lh, &vm::affine3_look_to_lh>>(s_look_to_lh),
      method<call_static<&s_look_at_rh, &vm::affine3_look_at_rh>>(s_look_at_rh),
      method<call_static<&s_look_at_lh, &vm::affine3_look_at_lh>>(s_look_at_lh),
      method<call_method<&s_transform_point3, &transform_point3>>(s_transform_point3),
      method<call_method<&s_transform_vector3, &transform_vector3>>(s_transform_vector3),
      method<call_method<&s_inverse, &inverse>>(s_inverse),
      method<call_method<&s_to_scale_rotation_translation, &to_scale_rotation_translation>>(
          s_to_scale_rotation_translation),
      method<to_list<&s_to_cols_array>>(s_to_cols_array),
      method<to_cols_array_2d>(s_to_cols_array_2d),
      method<call_method<&s_is_finite, &is_finite>>(s_is_finite),
      method<call_method<&s_is_nan, &is_nan>>(s_is_nan),
      method<to_numpy>(s_to_numpy),
      method<array>(s_array),
      method<from_numpy>(s_from_numpy),
      method<to_list<&s_to_dict>>(s_to_dict),
      method<to_json>(s_to_json),
      method<from_dict<&s_from_dict, Fallible::Raise>>(s_from_dict),
      method<from_dict<&s_try_from_dict, Fallible::ReturnNone>>(s_try_from_dict),
      method<from_json<&s_from_json, Fallible::Raise>>(s_from_json),
      method<from_json<&s_try_from_json, Fallible::ReturnNone>>(s_try_from_json),
  };
}

// ---- type creation ---------------------------------------------------------------------------------------

PyGetSetDef getsets[4] = {};
// Only nb_multiply is set, so +, -, / and unary minus on Affine3 raise TypeError in Python.
PyNumberMethods number = {};

// Builds IDENTITY, ZERO and NAN as class attributes. NAN has all twelve doubles set to quiet NaN,
// and && stops at the first attribute that fails to be added.
bool fill_constants(PyObject* dict) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Flat nans;
  nans.fill(nan);
  return add_class_attr(dict, "IDENTITY", wrap(vm::kAffine3Identity)) &&
         add_class_attr(dict, "ZERO", wrap(vm::kAffine3Zero)) &&
         add_class_attr(dict, "NAN", wrap(unflatten(nans.data())));
}

}  // namespace

// Fills the static type object and its tables, then registers it through finish_type with the
// class id, name, fields and constants.
PyTypeObject* create_affine3_type() {
  PyTypeObject* t = &type;
  init_type_defaults(t, "tarnwick.Affine3", sizeof(Box<DAffine3>), s_new.doc());
  // getsets has four slots; the three filled here leave the fourth zeroed as the terminator
  // CPython requires.
  getsets[0] = PyGetSetDef{"matrix3", get_matrix3, nullptr, nullptr, nullptr};
  getsets[1] = PyGetSetDef{"translation", get_translation, nullptr, nullptr, nullptr};
  // A property built from kFields, the same names as the two getters.
  getsets[2] = dict_property(kFields);
  number.nb_multiply = binary_trampoline<mul>;
  t->tp_as_number = &number;
  t->tp_repr = repr;
  t->tp_hash = hash;
  t->tp_richcompare = richcompare;
  t->tp_getset = getsets;
  // The method table is built from methods() each time this function runs.
  t->tp_methods = make_method_table(methods());
  t->tp_new = tp_new;
  t->tp_vectorcall = vectorcall;
  return finish_type(t, TypeSetup{ClassId::Affine3, kName, kFields, fill_constants});
}

}  // namespace tarnwick::py
