// The Python class Affine3: a 3x3 linear part and a translation. Composition is the only operator, and
// the record's twelve doubles (matrix columns, then translation) are the flat order of every form: state,
// hash, lists, dict and JSON.
#include <string>
#include <tuple>

#include "common/number_text.hpp"
#include "bindings/classes.hpp"
#include "bindings/value_class.hpp"

namespace tarnwick::py {

using vm::DAffine3;
using vm::DMat3;
using vm::DMat4;
using vm::DQuat;
using vm::DVec3;

// Declared outside the anonymous namespace, so other binding files can hand back a DAffine3 as an
// Affine3 object; it goes through the class id, while `wrap` below goes through the value-class
// template.
PyObject* to_py(const DAffine3& v) { return wrap_as(ClassId::Affine3, v); }

namespace {

constexpr const char* kName = "Affine3";
// Null-terminated list of the public field names in record order (linear part, then translation);
// both `dict_property` and `VC::finish` receive it.
const char* const kFields[] = {"matrix3", "translation", nullptr};

// NumPy sees the 3x4 matrix whose last column is the translation, which is exactly the flat order.
struct Affine3Traits {
  using Record = DAffine3;
  static constexpr ClassId kId = ClassId::Affine3;
  static constexpr const char* kName = "Affine3";
  // Twelve doubles laid out as 3 rows by 4 columns: three matrix columns followed by the
  // translation as the fourth column, which matches the flat order.
  static constexpr std::size_t kCount = 12, kRows = 3, kCols = 4;
  // Text used in conversion errors when a flat sequence has the wrong shape or contents.
  static constexpr const char* kExpect = "a sequence of 12 f64values";
  static bool convert(PyObject* o, Record* out) { return to_affine3(o, out); }
  // A function-local static gives one Sig per process, shared by `read_args` for error reporting;
  // both parameters default to None, so either may be omitted at parse time.
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"translation", "None"}, {"rotation", "None"}}, SigKind::Constructor};
    return s;
  }
  // A slot in `bound` is null when its argument was not passed, and such a field is left unset.
  // Because `&&` short-circuits, a failed translation conversion skips the rotation, and false is
  // returned with that conversion's error.
  static bool read_args(PyObject** bound, Record* out) {
    return (!bound[0] || convert_arg(ctor_sig(), 0, bound[0], to_vec3, &out->t)) &&
           (!bound[1] || convert_arg(ctor_sig(), 1, bound[1], to_mat3, &out->m));
  }
  // Runs after parsing. `Affine3(translation=v)` alone parses but fails here with ValueError,
  // because both parts are needed to fill the record.
  static bool require_args(PyObject** bound) {
    if (bound[0] && bound[1]) return true;
    PyErr_SetString(PyExc_ValueError, "Affine3 requires translation and rotation arguments");
    return false;
  }
};
using VC = ValueClass<Affine3Traits>;

// Thin aliases, so the functions below need not name the template.
const DAffine3& me(PyObject* o) { return VC::me(o); }
PyObject* wrap(const DAffine3& a) { return VC::wrap(a); }

// ---- special methods -------------------------------------------------------------------------------------

// The debug form names the native types, so the tags are the core's own type names.
void append_debug_vec3(std::string& s, const DVec3& v) {
  // Writes "DVec3(x, y, z)": the separator goes before every element but the first, and each
  // number uses the debug number format.
  s += "DVec3(";
  for (int i = 0; i < 3; ++i) {
    if (i) s += ", ";
    text::append_debug_number(s, v.c[i]);
  }
  s += ')';
}
// noexcept because this is an interpreter slot. Any C++ exception, such as one from string growth,
// becomes a Python error, and nullptr is returned.
PyObject* repr(PyObject* self) noexcept {
  try {
    // Each label carries its own leading separator, so the loop needs no index check, and the
    // output reads "DMat3 { x_axis: DVec3(...), y_axis: ..., z_axis: ... }".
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

// Composition only: `a * b` applies b first. Anything but an Affine3 (or an object offering its
// attributes) on the right, or a non-Affine3 on the left, is left to the interpreter.
PyObject* mul(PyObject* a, PyObject* b) {
  return VC::binary_with_own(a, b, [](const DAffine3& x, const DAffine3& y) { return x * y; });
}

// Each getter converts the stored part through its own `to_py` overload, so every read yields a
// new Python object.
PyObject* get_matrix3(PyObject* self, void*) { return to_py(me(self).m); }
PyObject* get_translation(PyObject* self, void*) { return to_py(me(self).t); }

// ---- static constructors with bodies of their own ---------------------------------------------------------

// A Vec3 first (a translation), then a Mat3 (a linear part); the conversion errors of both forms are
// replaced by one message naming the two accepted kinds.
bool to_vec3_or_mat3(PyObject* o, DAffine3* out) {
  // Tries the Vec3 form first, so an object that converts both ways becomes a pure translation.
  DVec3 t;
  if (to_vec3(o, &t)) {
    *out = vm::affine3_from_translation(t);
    return true;
  }
  // If `discard_trial_error` returns false, this returns at once and the Mat3 form is not tried.
  if (!discard_trial_error()) return false;
  DMat3 m;
  if (to_mat3(o, &m)) {
    *out = vm::affine3_from_mat3(m);
    return true;
  }
  if (!discard_trial_error()) return false;
  // Reached only after both trial errors were discarded, so the caller sees this single message
  // instead of either conversion's own error.
  PyErr_SetString(PyExc_TypeError, "expected Vec3 or Mat3");
  return false;
}
// Static `just(component)`: a single argument that becomes either a translation or a linear part,
// depending on which conversion succeeds.
Sig s_just{kName, "just", {{"component"}}, SigKind::Static};
PyObject* just(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  DAffine3 a;
  if (!parse(s_just, args, nargs, kw, into(to_vec3_or_mat3, a))) return nullptr;
  return wrap(a);
}

// ---- methods with bodies of their own ---------------------------------------------------------------------

std::tuple<DVec3, DQuat, DVec3> to_scale_rotation_translation(const DAffine3& a) {
  // Copies the decomposition's three parts into a tuple in scale, rotation, translation order;
  // `call_method` receives the tuple as the method's return value.
  vm::ScaleRotationTranslation d = vm::to_scale_rotation_translation(a);
  return {d.scale, d.rotation, d.translation};
}
// These wrappers give `call_method` and `call_static` plain functions over the record types.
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

// ---- method table ------------------------------------------------------------------------------------------

#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
// The same as TW_SIG except that it appends SigKind::Static. Both macros are undefined right after
// the table, so they do not leak past it.
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
TW_SIG(s_transform_point3, "transform_point3", {{"rhs"}});
TW_SIG(s_transform_vector3, "transform_vector3", {{"rhs"}});
TW_SIG(s_inverse, "inverse", {});
TW_SIG(s_to_scale_rotation_translation, "to_scale_rotation_translation", {});
TW_SIG(s_is_finite, "is_finite", {});
TW_SIG(s_is_nan, "is_nan", {});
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
TW_STATIC_SIG(s_look_to_rh, "look_to_rh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_to_lh, "look_to_lh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_at_rh, "look_at_rh", {{"eye"}, {"center"}, {"up"}});
TW_STATIC_SIG(s_look_at_lh, "look_at_lh", {{"eye"}, {"center"}, {"up"}});
#undef TW_SIG
#undef TW_STATIC_SIG

// The order of the table: the value-class protocol methods, then static constructors, instance
// methods, the shared column-array helpers, then the NumPy and dict/JSON methods.
std::vector<MethodEntry> methods() {
  std::vector<MethodEntry> m = VC::protocol_methods();
  VC::append(m, {
      method<just>(s_just),
      method<call_static<&s_from_cols, &from_cols>>(s_from_cols),
      VC::from_cols_array_method(),
      VC::from_cols_array_2d_method(),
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
      VC::to_cols_array_method(),
      VC::to_cols_array_2d_method(),
      method<call_method<&s_is_finite, &is_finite>>(s_is_finite),
      method<call_method<&s_is_nan, &is_nan>>(s_is_nan),
  });
  VC::append(m, VC::numpy_methods());
  VC::append(m, VC::dict_json_methods());
  return m;
}

// ---- type creation ---------------------------------------------------------------------------------------

PyGetSetDef getsets[4] = {};
// Zero-initialized, and only `nb_multiply` is set below, so composition is the one arithmetic
// operator the type offers.
PyNumberMethods number = {};

// IDENTITY is a wrapped identity record; ZERO and NAN are built by `VC::add_filled` from a single
// fill value each. The `&&` stops at the first constant that fails to be added.
bool fill_constants(PyObject* dict) {
  return add_class_attr(dict, "IDENTITY", wrap(vm::kAffine3Identity)) &&
         VC::add_filled(dict, {{"ZERO", 0.0}, {"NAN", VC::kNaN}});
}

}  // namespace

// `getsets` has four slots and only three are filled, so `getsets[3]` stays zero and serves as the
// sentinel the interpreter needs at the end of a PyGetSetDef array.
PyTypeObject* create_affine3_type() {
  PyTypeObject* t = VC::begin_type();
  getsets[0] = PyGetSetDef{"matrix3", get_matrix3, nullptr, nullptr, nullptr};
  getsets[1] = PyGetSetDef{"translation", get_translation, nullptr, nullptr, nullptr};
  getsets[2] = dict_property(kFields);
  // The trampoline adapts `mul` to the binary number slot; it is installed through `tp_as_number`.
  number.nb_multiply = binary_trampoline<mul>;
  t->tp_as_number = &number;
  t->tp_repr = repr;
  t->tp_getset = getsets;
  // All slots are set on the type from `begin_type` before `finish` receives the method table,
  // field names and constant filler.
  return VC::finish(methods(), kFields, fill_constants);
}

}  // namespace tarnwick::py
