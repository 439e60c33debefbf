// The Python class Quat: a double-precision rotation quaternion (x, y, z, w), scalar last. Like the vectors
// it is an immutable value class; the operator slots check exact types first and fall back to the general
// argument conversion only for other operands.
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "common/number_text.hpp"
#include "common/siphash.hpp"
#include "module/arrays.hpp"
#include "module/dispatch.hpp"
#include "module/forms.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"
#include "vector_math/python/classes.hpp"

#include <structmember.h>

namespace tarnwick::py {

using vm::DAffine3;
using vm::DMat3;
using vm::DMat4;
using vm::DQuat;
using vm::DVec2;
using vm::DVec3;
using vm::EulerOrder;

// Wraps a native quaternion in a new Python Quat through the shared class registry; other files
// use this overload to hand back Quat results.
PyObject* to_py(const DQuat& v) { return wrap_as(ClassId::Quat, v); }

namespace {

constexpr const char* kName = "Quat";
constexpr const char* kExpect = "a sequence of 4 f64 values";
// The list ends in nullptr, so code that walks it can stop there; create_quat_type reads only the
// first four entries to build one read-only double member per component.
const char* const kFields[] = {"x", "y", "z", "w", nullptr};

// Only the object header is set here; create_quat_type fills in every slot before finish_type
// registers the type.
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};

// Reads the stored DQuat without a type check, so callers pass only self or an object that is_quat
// has already accepted.
const DQuat& me(PyObject* o) { return value_of<DQuat>(o); }
PyObject* wrap(const DQuat& q) { return wrap_as(ClassId::Quat, q); }
// Exact type match only, so instances of subclasses fail this test and go through the general
// to_quat conversion instead.
bool is_quat(PyObject* o) { return Py_TYPE(o) == &type; }

// ---- native functions with the shapes the dispatch helpers expect ------------------------------------------

DQuat from_xyzw(double x, double y, double z, double w) { return {{x, y, z, w}}; }
// These adapters give operators and overloaded library functions one fixed signature, so
// call_method can bind them by address.
DQuat mul_quat(const DQuat& a, const DQuat& b) { return a * b; }
DVec3 mul_vec3(const DQuat& q, const DVec3& v) { return q * v; }
// The three angles come back in the slots of the given order, as a plain tuple of floats.
std::tuple<double, double, double> to_euler(const DQuat& q, EulerOrder order) {
  vm::EulerAngles e = vm::to_euler(q, order);
  return {e.a, e.b, e.c};
}
bool abs_diff_eq(const DQuat& a, const DQuat& b, double bound) { return vm::abs_diff_eq(a, b, bound); }

// ---- construction and pickling -------------------------------------------------------------------------------

Sig s_new{kName, "__new__", {{"x", "0.0"}, {"y", "0.0"}, {"z", "0.0"}, {"w", "1.0"}}, SigKind::Constructor};

// Starts from the identity so that omitted arguments keep the defaults in s_new (x=y=z=0, w=1). A
// fifth converter also receives pickled state bytes.
PyObject* construct(PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  DQuat q = vm::kQuatIdentity;
  ByteString state;
  bool has_state = false;
  if (!parse(s_new, args, nargs, kw, into(to_double, q.c[0]), into(to_double, q.c[1]), into(to_double, q.c[2]),
             into(to_double, q.c[3]), into(to_bytes, state, &has_state)))
    return nullptr;
  // The state is decoded after the coordinates, so when it is present its four doubles replace any
  // x, y, z, w that were passed; a length other than four doubles fails with kExpect in the
  // message.
  if (has_state && !decode_doubles_state(state.view, 4, kExpect, q.c)) return nullptr;
  return wrap(q);
}
// C++ exceptions must not unwind into the interpreter, so every one is turned into a Python error
// here and nullptr is returned.
PyObject* vectorcall(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kw) noexcept {
  try {
    return construct(args, static_cast<Py_ssize_t>(nargsf), kw);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}
// The classic calling convention, used when unpickling calls `cls.__new__(cls, **kwargs)`.
PyObject* tp_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  try {
    PyObject* bound[5];
    // bound receives the four coordinates and the state slot in that order; a slot stays null when
    // its argument was not given.
    if (!s_new.bind_tuple(args, kwargs, bound)) return nullptr;
    DQuat q = vm::kQuatIdentity;
    // Only the arguments that were given are converted; the rest keep the identity value, just as
    // in construct.
    for (int i = 0; i < 4; ++i)
      if (bound[i] && !convert_arg(s_new, i, bound[i], to_double, &q.c[i])) return nullptr;
    if (bound[4]) {
      ByteString state;
      if (!convert_arg(s_new, 4, bound[4], to_bytes, &state)) return nullptr;
      if (!decode_doubles_state(state.view, 4, kExpect, q.c)) return nullptr;
    }
    return wrap(q);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
// Pickling stores no positional arguments, only the four doubles as state bytes, which tp_new then
// decodes when the object is rebuilt.
PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_getnewargs, args, nargs, kw)) return nullptr;
  return newargs_with_state(encode_doubles_state(me(self).c, 4));
}

// ---- special methods -----------------------------------------------------------------------------------------

PyObject* render(PyObject* self, const char* open) noexcept {
  // The text is built inside try because std::string may throw bad_alloc, which is translated into
  // a Python error below.
  try {
    std::string s = open;
    for (int i = 0; i < 4; ++i) {
      if (i) s += ", ";
      text::append_repr_number(s, me(self).c[i]);
    }
    // The closing bracket follows the opening text: "Quat(" gives "Quat(x, y, z, w)" for repr, and
    // "[" gives "[x, y, z, w]" for str.
    s += open[0] == '[' ? "]" : ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}
PyObject* repr(PyObject* self) noexcept { return render(self, "Quat("); }
PyObject* str(PyObject* self) noexcept { return render(self, "["); }
// Hashes the four components in storage order, so equal bit patterns always give equal hashes.
Py_hash_t hash(PyObject* self) noexcept { return hashing::hash_doubles(me(self).c, 4); }

PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
  // Ordering operators return NotImplemented, so Python raises TypeError for <, <= and the rest.
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  DQuat o;
  if (is_quat(other)) {
    o = me(other);
  } else if (!to_quat(other, &o)) {
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
  bool eq = me(self) == o;
  // Equality is computed once and inverted for !=, so the two operators always give opposite
  // answers.
  return PyBool_FromLong(op == Py_EQ ? eq : !eq);
}

// `+` and `-` take only a quaternion on the right; anything else is left to the interpreter (and so to the
// other operand's reflected slot).
template <class Op>
PyObject* additive(PyObject* a, PyObject* b, Op op) {
  // A reflected call such as list + Quat arrives with the Quat in b; it is refused here, so only
  // Quat-on-the-left addition and subtraction work.
  if (!is_quat(a)) Py_RETURN_NOTIMPLEMENTED;
  if (is_quat(b)) return wrap(op(me(a), me(b)));
  DQuat q;
  // Any operand that to_quat accepts, such as a 4-element sequence, is converted; the conversion
  // error is discarded because NotImplemented must be returned with no error set.
  if (!to_quat(b, &q)) {
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
  return wrap(op(me(a), q));
}
PyObject* add(PyObject* a, PyObject* b) {
  return additive(a, b, [](const DQuat& x, const DQuat& y) { return x + y; });
}
PyObject* sub(PyObject* a, PyObject* b) {
  return additive(a, b, [](const DQuat& x, const DQuat& y) { return x - y; });
}

// Only Quat / number is supported; number / Quat is refused because a is not a Quat.
PyObject* div(PyObject* a, PyObject* b) {
  if (!is_quat(a)) Py_RETURN_NOTIMPLEMENTED;
  double s;
  // Exact floats are read directly; other numbers go through to_double.
  if (PyFloat_CheckExact(b)) {
    s = PyFloat_AS_DOUBLE(b);
  } else if (!to_double(b, &s)) {
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
  return wrap(me(a) / s);
}

// On the left a quaternion multiplies a quaternion (Hamilton product), rotates a vector (the result is a
// Vec3) or scales by a number, tried in that order; on the right only a number is accepted. Failures raise
// at once rather than deferring to the other operand.
PyObject* mul(PyObject* a, PyObject* b) {
  double s;
  if (is_quat(a)) {
    const DQuat& q = me(a);
    // The exact-type checks come first so the common cases skip the slower general conversions.
    if (is_quat(b)) return wrap(q * me(b));
    if (is_exact(b, ClassId::Vec3)) return to_py(q * value_of<DVec3>(b));
    if (PyFloat_CheckExact(b)) return wrap(q * PyFloat_AS_DOUBLE(b));
    DQuat r;
    // Since to_quat is tried before to_vec3, a right operand that converts to both is treated as a
    // quaternion.
    if (to_quat(b, &r)) return wrap(q * r);
    PyErr_Clear();
    DVec3 v;
    if (to_vec3(b, &v)) return to_py(q * v);
    PyErr_Clear();
    // If to_double also fails, control drops through to the TypeError below.
    if (to_double(b, &s)) return wrap(q * s);
  } else {
    // Here b must be the Quat, since the slot is reached only with a Quat on one side; scaling
    // commutes, so number * q gives the same result as q * number.
    if (PyFloat_CheckExact(a)) return wrap(me(b) * PyFloat_AS_DOUBLE(a));
    if (to_double(a, &s)) return wrap(me(b) * s);
  }
  // Clears whatever error the last failed conversion left behind, so the caller sees only the
  // uniform TypeError.
  PyErr_Clear();
  PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
  return nullptr;
}
PyObject* neg(PyObject* a) noexcept { return wrap(-me(a)); }

// ---- list, NumPy, dict and JSON forms ------------------------------------------------------------------------

Sig s_to_array{kName, "to_array", {}};
PyObject* to_array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_array, args, nargs, kw)) return nullptr;
  return list_of_doubles(me(self).c, 4);
}
Sig s_from_array{kName, "from_array", {{"a"}}, SigKind::Static};
// Adapts to_doubles to the converter shape that into() expects; anything that does not yield
// exactly four numbers fails.
bool four_doubles(PyObject* o, DQuat* out) { return to_doubles(o, 4, out->c); }
PyObject* from_array(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  DQuat q;
  if (!parse(s_from_array, args, nargs, kw, into(four_doubles, q))) return nullptr;
  return wrap(q);
}

Sig s_to_numpy{kName, "to_numpy", {}};
PyObject* to_numpy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_numpy, args, nargs, kw)) return nullptr;
  return numpy_vector(me(self).c, 4);
}
Sig s_array{kName, "__array__", {{"dtype", "None"}, {"copy", "None"}}};
PyObject* array(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject *dtype = nullptr, *copy = nullptr;
  if (!parse(s_array, args, nargs, kw, into(to_object, dtype), into(to_object, copy))) return nullptr;
  // The dtype and copy arguments of NumPy's array protocol are passed on to array_protocol_result
  // for the freshly built four-element vector.
  return array_protocol_result(numpy_vector(me(self).c, 4), dtype, copy);
}
Sig s_from_numpy{kName, "from_numpy", {{"array"}}, SigKind::Static};
PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* a;
  DQuat q;
  if (!parse(s_from_numpy, args, nargs, kw, into(to_object, a))) return nullptr;
  // The array must hold four values; kName names the class in any error message.
  if (!vector_from_numpy(a, 4, kName, q.c)) return nullptr;
  return wrap(q);
}

Sig s_to_dict{kName, "to_dict", {}};
Sig s_to_json{kName, "to_json", {}};
Sig s_from_dict{kName, "from_dict", {{"obj"}}, SigKind::Static};
Sig s_try_from_dict{kName, "try_from_dict", {{"obj"}}, SigKind::Static};
Sig s_from_json{kName, "from_json", {{"json"}}, SigKind::Static};
Sig s_try_from_json{kName, "try_from_json", {{"json"}}, SigKind::Static};
PyObject* to_dict(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_dict, args, nargs, kw)) return nullptr;
  // The dict form of a Quat is the same four-element list that to_array returns, in x, y, z, w
  // order.
  return list_of_doubles(me(self).c, 4);
}
PyObject* to_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  if (!parse(s_to_json, args, nargs, kw)) return nullptr;
  return json_of_doubles(me(self).c, 4);
}
// One template serves both from_dict and try_from_dict: S picks the signature for argument errors,
// and Mode picks between raising and returning None when decode_form's first lambda fails; the
// second lambda builds the result only after a successful decode.
template <Sig* S, Fallible Mode>
PyObject* from_dict(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* obj;
  if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
  DQuat q;
  return decode_form(Mode, [&] { return doubles_from_dict_form(obj, 4, q.c); }, [&] { return wrap(q); });
}
template <Sig* S, Fallible Mode>
PyObject* from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  PyObject* obj;
  if (!parse(*S, args, nargs, kw, into(to_object, obj))) return nullptr;
  // This check comes before decode_form, so a non-str argument raises even in try_from_json; the
  // added note names the "json" parameter.
  if (!PyUnicode_Check(obj)) {
    fail_not_instance(obj, "str");
    note_while_processing(S->param(0).name);
    return nullptr;
  }
  DQuat q;
  return decode_form(Mode, [&] { return doubles_from_json(obj, 4, kExpect, q.c); }, [&] { return wrap(q); });
}

// ---- method table --------------------------------------------------------------------------------------------

#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
// Same as TW_SIG but marks the signature Static, so it binds no self.
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
TW_STATIC_SIG(s_from_xyzw, "from_xyzw", {{"x"}, {"y"}, {"z"}, {"w"}});
TW_STATIC_SIG(s_from_axis_angle, "from_axis_angle", {{"axis"}, {"angle"}});
TW_STATIC_SIG(s_from_scaled_axis, "from_scaled_axis", {{"v"}});
TW_STATIC_SIG(s_from_rotation_x, "from_rotation_x", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_y, "from_rotation_y", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_z, "from_rotation_z", {{"angle"}});
TW_STATIC_SIG(s_from_euler, "from_euler", {{"order"}, {"a"}, {"b"}, {"c"}});
TW_STATIC_SIG(s_from_rotation_axes, "from_rotation_axes", {{"x_axis"}, {"y_axis"}, {"z_axis"}});
TW_STATIC_SIG(s_from_mat3, "from_mat3", {{"mat"}});
TW_STATIC_SIG(s_from_mat4, "from_mat4", {{"mat"}});
TW_STATIC_SIG(s_from_affine3, "from_affine3", {{"a"}});
TW_STATIC_SIG(s_from_rotation_arc, "from_rotation_arc", {{"from"}, {"to"}});
TW_STATIC_SIG(s_from_rotation_arc_colinear, "from_rotation_arc_colinear", {{"from"}, {"to"}});
TW_STATIC_SIG(s_from_rotation_arc_2d, "from_rotation_arc_2d", {{"from"}, {"to"}});
TW_STATIC_SIG(s_look_to_rh, "look_to_rh", {{"dir"}, {"up"}});
TW_STATIC_SIG(s_look_to_lh, "look_to_lh", {{"dir"}, {"up"}});
TW_STATIC_SIG(s_look_at_rh, "look_at_rh", {{"eye"}, {"center"}, {"up"}});
TW_STATIC_SIG(s_look_at_lh, "look_at_lh", {{"eye"}, {"center"}, {"up"}});
TW_SIG(s_conjugate, "conjugate", {});
TW_SIG(s_inverse, "inverse", {});
TW_SIG(s_dot, "dot", {{"rhs"}});
TW_SIG(s_length, "length", {});
TW_SIG(s_length_squared, "length_squared", {});
TW_SIG(s_length_recip, "length_recip", {});
TW_SIG(s_normalize, "normalize", {});
TW_SIG(s_mul_quat, "mul_quat", {{"rhs"}});
TW_SIG(s_mul_vec3, "mul_vec3", {{"rhs"}});
TW_SIG(s_lerp, "lerp", {{"end"}, {"s"}});
TW_SIG(s_slerp, "slerp", {{"end"}, {"s"}});
TW_SIG(s_angle_between, "angle_between", {{"rhs"}});
TW_SIG(s_rotate_towards, "rotate_towards", {{"rhs"}, {"max_angle"}});
TW_SIG(s_to_axis_angle, "to_axis_angle", {});

// A Quat argument together with the object it came from, so the converted value can be handed back as is.
struct QuatArg {
  PyObject* obj;
  DQuat q;
};
bool quat_arg(PyObject* o, QuatArg* out) {
  out->obj = o;
  return to_quat(o, &out->q);
}

// Within 1e-4 rad the target itself is the answer: an exact Quat argument is returned as the same object.
PyObject* rotate_towards(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  QuatArg rhs;
  double max_angle;
  if (!parse(s_rotate_towards, args, nargs, kw, into(quat_arg, rhs), into(to_double, max_angle))) return nullptr;
  // Only an exact Quat can be handed back as is; a sequence that merely converts to a quaternion
  // always gets a new Quat built from the rotation, even when the angle is within the threshold.
  if (is_quat(rhs.obj) && vm::angle_between(me(self), rhs.q) <= 1e-4) return new_ref(rhs.obj);
  return wrap(vm::rotate_towards(me(self), rhs.q, max_angle));
}
TW_SIG(s_to_scaled_axis, "to_scaled_axis", {});
TW_SIG(s_to_euler, "to_euler", {{"order"}});
TW_SIG(s_xyz, "xyz", {});
TW_SIG(s_is_finite, "is_finite", {});
TW_SIG(s_is_nan, "is_nan", {});
TW_SIG(s_is_normalized, "is_normalized", {});
TW_SIG(s_is_near_identity, "is_near_identity", {});
TW_SIG(s_abs_diff_eq, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}});
#undef TW_SIG
#undef TW_STATIC_SIG

// Each entry pairs a Sig with a native function that call_method or call_static converts arguments
// for; the static_casts pick the DQuat overloads out of vm's overload sets for other types.
std::vector<MethodEntry> methods() {
  using QQ = DQuat (*)(const DQuat&);
  using QD = double (*)(const DQuat&);
  using QB = bool (*)(const DQuat&);
  return {
      method<getnewargs>(s_getnewargs),
      method<call_method<&s_abs_diff_eq, &abs_diff_eq>>(s_abs_diff_eq),
      method<call_static<&s_from_xyzw, &from_xyzw>>(s_from_xyzw),
      method<call_static<&s_from_axis_angle, &vm::quat_from_axis_angle>>(s_from_axis_angle),
      method<call_static<&s_from_scaled_axis, &vm::quat_from_scaled_axis>>(s_from_scaled_axis),
      method<call_static<&s_from_rotation_x, &vm::quat_from_rotation_x>>(s_from_rotation_x),
      method<call_static<&s_from_rotation_y, &vm::quat_from_rotation_y>>(s_from_rotation_y),
      method<call_static<&s_from_rotation_z, &vm::quat_from_rotation_z>>(s_from_rotation_z),
      method<call_static<&s_from_euler, &vm::quat_from_euler>>(s_from_euler),
      method<call_static<&s_from_rotation_axes, &vm::quat_from_rotation_axes>>(s_from_rotation_axes),
      method<call_static<&s_from_mat3, &vm::quat_from_mat3>>(s_from_mat3),
      method<call_static<&s_from_mat4, &vm::quat_from_mat4>>(s_from_mat4),
      method<call_static<&s_from_affine3, &vm::quat_from_affine3>>(s_from_affine3),
      method<call_static<&s_from_rotation_arc, &vm::quat_from_rotation_arc>>(s_from_rotation_arc),
      method<call_static<&s_from_rotation_arc_colinear, &vm::quat_from_rotation_arc_colinear>>(
          s_from_rotation_arc_colinear),
      method<call_static<&s_from_rotation_arc_2d, &vm::quat_from_rotation_arc_2d>>(s_from_rotation_arc_2d),
      method<call_static<&s_look_to_rh, &vm::quat_look_to_rh>>(s_look_to_rh),
      method<call_static<&s_look_to_lh, &vm::quat_look_to_lh>>(s_look_to_lh),
      method<call_static<&s_look_at_rh, &vm::quat_look_at_rh>>(s_look_at_rh),
      method<call_static<&s_look_at_lh, &vm::quat_look_at_lh>>(s_look_at_lh),
      method<from_array>(s_from_array),
      method<from_numpy>(s_from_numpy),
      method<from_dict<&s_from_dict, Fallible::Raise>>(s_from_dict),
      method<from_dict<&s_try_from_dict, Fallible::ReturnNone>>(s_try_from_dict),
      method<from_json<&s_from_json, Fallible::Raise>>(s_from_json),
      method<from_json<&s_try_from_json, Fallible::ReturnNone>>(s_try_from_json),
      method<call_method<&s_conjugate, static_cast<QQ>(&vm::conjugate)>>(s_conjugate),
      method<call_method<&s_inverse, static_cast<QQ>(&vm::inverse)>>(s_inverse),
      method<call_method<&s_dot, static_cast<double (*)(const DQuat&, const DQuat&)>(&vm::dot)>>(s_dot),
      method<call_method<&s_length, static_cast<QD>(&vm::length)>>(s_length),
      method<call_method<&s_length_squared, static_cast<QD>(&vm::length_squared)>>(s_length_squared),
      method<call_method<&s_length_recip, static_cast<QD>(&vm::length_recip)>>(s_length_recip),
      method<call_method<&s_normalize, static_cast<QQ>(&vm::normalize)>>(s_normalize),
      method<call_method<&s_mul_quat, &mul_quat>>(s_mul_quat),
      method<call_method<&s_mul_vec3, &mul_vec3>>(s_mul_vec3),
      method<call_method<&s_lerp, static_cast<DQuat (*)(const DQuat&, const DQuat&, double)>(&vm::lerp)>>(s_lerp),
      method<call_method<&s_slerp, static_cast<DQuat (*)(const DQuat&, const DQuat&, double)>(&vm::slerp)>>(
          s_slerp),
      method<call_method<&s_angle_between, static_cast<double (*)(const DQuat&, const DQuat&)>(&vm::angle_between)>>(
          s_angle_between),
      method<rotate_towards>(s_rotate_towards),
      method<call_method<&s_to_axis_angle, &vm::to_axis_angle>>(s_to_axis_angle),
      method<call_method<&s_to_scaled_axis, &vm::to_scaled_axis>>(s_to_scaled_axis),
      method<call_method<&s_to_euler, &to_euler>>(s_to_euler),
      method<call_method<&s_xyz, &vm::xyz>>(s_xyz),
      method<call_method<&s_is_finite, static_cast<QB>(&vm::is_finite)>>(s_is_finite),
      method<call_method<&s_is_nan, static_cast<QB>(&vm::is_nan)>>(s_is_nan),
      method<call_method<&s_is_normalized, static_cast<QB>(&vm::is_normalized)>>(s_is_normalized),
      method<call_method<&s_is_near_identity, &vm::is_near_identity>>(s_is_near_identity),
      method<to_array>(s_to_array),
      method<to_numpy>(s_to_numpy),
      method<array>(s_array),
      method<to_dict>(s_to_dict),
      method<to_json>(s_to_json),
  };
}

// ---- type creation -------------------------------------------------------------------------------------------

PyMemberDef members[5] = {};
// Sized one larger than used: four members and one property, each followed by a zeroed entry that
// ends the table for the interpreter.
PyGetSetDef getsets[2] = {};
PyNumberMethods number = {};

// Adds the class attributes IDENTITY and NAN; the && stops at the first failure so
// create_quat_type can report it.
bool fill_constants(PyObject* dict) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return add_class_attr(dict, "IDENTITY", wrap(vm::kQuatIdentity)) &&
         add_class_attr(dict, "NAN", wrap(DQuat{{nan, nan, nan, nan}}));
}

}  // namespace

PyTypeObject* create_quat_type() {
  PyTypeObject* t = &type;
  init_type_defaults(t, "tarnwick.Quat", sizeof(Box<DQuat>), s_new.doc());
  // Offsets place each field in the boxed value: x at value+0, y at +8, z at +16, w at +24 for
  // 8-byte doubles. READONLY keeps the attributes immutable, matching the value semantics.
  for (int i = 0; i < 4; ++i)
    members[i] = PyMemberDef{kFields[i], T_DOUBLE,
                             static_cast<Py_ssize_t>(offsetof(Box<DQuat>, value) + i * sizeof(double)), READONLY,
                             nullptr};
  // Index 1 is left zeroed as the table end.
  getsets[0] = dict_property(kFields);
  // The trampolines wrap the operator functions, which are not noexcept, for use in number slots.
  number.nb_add = binary_trampoline<add>;
  number.nb_subtract = binary_trampoline<sub>;
  number.nb_multiply = binary_trampoline<mul>;
  number.nb_true_divide = binary_trampoline<div>;
  number.nb_negative = neg;
  t->tp_as_number = &number;
  t->tp_repr = repr;
  t->tp_str = str;
  t->tp_hash = hash;
  t->tp_richcompare = richcompare;
  t->tp_members = members;
  t->tp_getset = getsets;
  t->tp_methods = make_method_table(methods());
  // tp_new is still set next to vectorcall because unpickling calls __new__ through the classic
  // convention.
  t->tp_new = tp_new;
  t->tp_vectorcall = vectorcall;
  // finish_type takes the class id, field names and constant filler, so it runs after every slot
  // above has been set.
  return finish_type(t, TypeSetup{ClassId::Quat, kName, kFields, fill_constants});
}

}  // namespace tarnwick::py
