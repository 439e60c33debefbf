// The Python class Quat: a double-precision rotation quaternion (x, y, z, w), scalar last. Like the vectors
// it is an immutable value class; the operator slots check exact types first and fall back to the general
// argument conversion only for other operands.
#include <tuple>
#include <vector>

#include "bindings/classes.hpp"
#include "bindings/value_class.hpp"

namespace tarnwick::py {

using vm::DAffine3;
using vm::DMat3;
using vm::DMat4;
using vm::DQuat;
using vm::DVec2;
using vm::DVec3;
using vm::EulerOrder;

// Gives DQuat results a Python form: the value is wrapped as an instance of the class registered
// under ClassId::Quat, so bound functions that return a DQuat hand back a Quat object.
PyObject* to_py(const DQuat& v) { return wrap_as(ClassId::Quat, v); }

namespace {

constexpr const char* kName = "Quat";
// Null-terminated component names, in storage order with the scalar last; the same list feeds the
// component members, the __dict__ property and type finishing.
const char* const kFields[] = {"x", "y", "z", "w", nullptr};

struct QuatTraits {
  using Record = DQuat;
  static constexpr ClassId kId = ClassId::Quat;
  static constexpr const char* kName = "Quat";
  static constexpr std::size_t kCount = 4, kRows = 4, kCols = 0;
  static constexpr const char* kExpect = "a sequence of 4 f64 values";
  // The general conversion for operands that are not exact Quat instances; its rules live in
  // to_quat.
  static bool convert(PyObject* o, Record* out) { return to_quat(o, out); }
  static Sig& ctor_sig() {
    // The w default of 1.0 makes a bare Quat() the identity (0, 0, 0, 1) rather than a zero
    // quaternion.
    static Sig s{kName, "__new__", {{"x", "0.0"}, {"y", "0.0"}, {"z", "0.0"}, {"w", "1.0"}}, SigKind::Constructor};
    return s;
  }
  // Components not given come from the identity.
  static bool read_args(PyObject** bound, Record* out) {
    *out = vm::kQuatIdentity;
    // Prefilling with the identity before reading means only given components are overwritten, so
    // Quat(x=1.0) yields (1, 0, 0, 1).
    return ValueClass<QuatTraits>::read_components(bound, out);
  }
};
using VC = ValueClass<QuatTraits>;

// A reference into the object's stored record; it is only valid for objects of this class.
const DQuat& me(PyObject* o) { return VC::me(o); }
PyObject* wrap(const DQuat& q) { return VC::wrap(q); }
// An exact-type test, so a plain sequence of four floats is not treated as a Quat here even though
// to_quat accepts it.
bool is_quat(PyObject* o) { return VC::is_own(o); }

// ---- native functions with the shapes the dispatch helpers expect ------------------------------------------

DQuat from_xyzw(double x, double y, double z, double w) { return {{x, y, z, w}}; }
// The operator overloads can't be taken by address, so these named wrappers give the dispatch
// helpers plain function pointers; mul_vec3 returns a DVec3, which becomes a Vec3.
DQuat mul_quat(const DQuat& a, const DQuat& b) { return a * b; }
DVec3 mul_vec3(const DQuat& q, const DVec3& v) { return q * v; }
// Flattens the EulerAngles record into a 3-tuple (a, b, c) so the result reaches Python as a tuple
// of floats.
std::tuple<double, double, double> to_euler(const DQuat& q, EulerOrder order) {
  vm::EulerAngles e = vm::to_euler(q, order);
  return {e.a, e.b, e.c};
}


// ---- method table --------------------------------------------------------------------------------------------

#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
// Unlike the constructor, all four components are required here; there are no identity defaults.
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
// obj is recorded before conversion, so it is set even when to_quat fails.
bool quat_arg(PyObject* o, QuatArg* out) {
  out->obj = o;
  return to_quat(o, &out->q);
}

// Within 1e-4 rad the target itself is the answer: an exact Quat argument is returned as the same object.
PyObject* rotate_towards(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // Keeps the original object as well as the converted value, so an exact Quat target can be
  // returned without building a new one.
  QuatArg rhs;
  double max_angle;
  if (!parse(s_rotate_towards, args, nargs, kw, into(quat_arg, rhs), into(to_double, max_angle))) return nullptr;
  // The closeness test runs before max_angle is looked at, so even with max_angle 0 a target
  // within 1e-4 rad is returned. Only an exact Quat comes back as the same object, with a new
  // reference; a convertible list goes through vm::rotate_towards.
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
#undef TW_SIG
#undef TW_STATIC_SIG

// Builds the method table in groups: the shared protocol methods, then the static constructors and
// array and numpy readers, the dict and JSON readers, the instance methods, and last the array,
// numpy, dict and JSON writers.
std::vector<MethodEntry> methods() {
  using QQ = DQuat (*)(const DQuat&);
  using QD = double (*)(const DQuat&);
  using QB = bool (*)(const DQuat&);
  // The casts select the DQuat overload of vm functions shared with other types; without them
  // taking the address would be ambiguous.
  std::vector<MethodEntry> m = VC::protocol_methods();
  VC::append(m, {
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
      VC::from_array_method(),
      VC::from_numpy_method(),
  });
  // The readers sit with the static constructors and the writers with the instance methods.
  VC::append(m, VC::dict_json_readers());
  VC::append(m, {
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
      VC::to_array_method(),
      VC::to_numpy_method(),
      VC::array_method(),
  });
  VC::append(m, VC::dict_json_writers());
  return m;
}

// ---- type creation -------------------------------------------------------------------------------------------

PyGetSetDef getsets[2] = {};

bool fill_constants(PyObject* dict) {
  // The && stops at a failed IDENTITY, so NAN is not added and false is returned with the error
  // left set.
  return add_class_attr(dict, "IDENTITY", wrap(vm::kQuatIdentity)) && VC::add_filled(dict, {{"NAN", VC::kNaN}});
}

}  // namespace

PyTypeObject* create_quat_type() {
  // begin_type must come first and VC::finish last; the slot assignments between them fill the
  // type that begin_type returned.
  PyTypeObject* t = VC::begin_type();
  // Filled at run time from kFields; the second entry stays zero as the table terminator.
  getsets[0] = dict_property(kFields);
  // A quaternion on the left multiplies a quaternion (Hamilton product), rotates a vector (the result is a
  // Vec3) or scales by a number; on the right only a number is accepted.
  t->tp_as_number = VC::algebra_slots<DVec3, ClassId::Vec3, to_vec3>();
  // repr and str come from the value-class template, so Quat prints like the vectors.
  t->tp_repr = VC::repr;
  t->tp_str = VC::str;
  t->tp_members = VC::make_component_members(kFields);
  t->tp_getset = getsets;
  // fill_constants runs during finishing, after the type exists, because wrap needs the Quat type
  // to build the IDENTITY instance.
  return VC::finish(methods(), kFields, fill_constants);
}

}  // namespace tarnwick::py
