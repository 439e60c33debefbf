// The Python class Mat3: the shared matrix class at N = 3, plus the 3x3-only constructors (rotations, 2-D
// homogeneous transforms, blocks of a Mat4, view rotations), the Vec2 transforms and the dict and JSON forms.
#include "vector_math/dmat4.hpp"
#include "bindings/matrix_common.hpp"

namespace tarnwick::py {

// Wraps a double-precision 3x3 matrix as a Python Mat3 object.
PyObject* to_py(const vm::DMat3& v) { return wrap_as(ClassId::Mat3, v); }

namespace {

using Mat3Class = matrix::MatClass<3>;
using vm::DMat3;

// Class name used by every signature the macros below declare.
constexpr const char* kName = "Mat3";

// Each macro declares a Sig for this class. The static form adds SigKind::Static, so the method is
// called on the class without a receiver. Both macros are undefined again after their last use, so
// they do not reach later code.
#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
// Each static constructor below forwards directly to the vm function of the same role and exposes
// the parameter names listed.
TW_STATIC_SIG(s_from_diagonal, "from_diagonal", {{"diagonal"}});
TW_STATIC_SIG(s_from_quat, "from_quat", {{"rotation"}});
TW_STATIC_SIG(s_from_axis_angle, "from_axis_angle", {{"axis"}, {"angle"}});
TW_STATIC_SIG(s_from_scaled_axis, "from_scaled_axis", {{"v"}});
TW_STATIC_SIG(s_from_euler, "from_euler", {{"order"}, {"a"}, {"b"}, {"c"}});
TW_STATIC_SIG(s_from_rotation_x, "from_rotation_x", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_y, "from_rotation_y", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_z, "from_rotation_z", {{"angle"}});
TW_STATIC_SIG(s_from_angle, "from_angle", {{"angle"}});
TW_STATIC_SIG(s_from_translation, "from_translation", {{"translation"}});
TW_STATIC_SIG(s_from_scale, "from_scale", {{"scale"}});
TW_STATIC_SIG(s_from_scale_angle_translation, "from_scale_angle_translation",
              {{"scale"}, {"angle"}, {"translation"}});
TW_STATIC_SIG(s_from_mat4, "from_mat4", {{"m"}});
TW_STATIC_SIG(s_from_mat4_minor, "from_mat4_minor", {{"m"}, {"i"}, {"j"}});
// The Mat3 view rotations take only dir and up, with no eye parameter.
TW_STATIC_SIG(s_look_to_rh, "look_to_rh", {{"dir"}, {"up"}});
TW_STATIC_SIG(s_look_to_lh, "look_to_lh", {{"dir"}, {"up"}});
// These two take the Mat3 as receiver plus one argument, rhs, and forward to the vm Vec2
// transforms.
TW_SIG(s_transform_point2, "transform_point2", {{"rhs"}});
TW_SIG(s_transform_vector2, "transform_vector2", {{"rhs"}});
#undef TW_SIG
#undef TW_STATIC_SIG

// Builds the class-specific method table: the static constructors and the two transforms first,
// then the dict and JSON methods taken from the shared vector-class helper.
std::vector<MethodEntry> mat3_methods() {
  std::vector<MethodEntry> m = {
      method<call_static<&s_from_diagonal, &vm::mat3_from_diagonal>>(s_from_diagonal),
      method<call_static<&s_from_quat, &vm::mat3_from_quat>>(s_from_quat),
      method<call_static<&s_from_axis_angle, &vm::mat3_from_axis_angle>>(s_from_axis_angle),
      method<call_static<&s_from_scaled_axis, &vm::mat3_from_scaled_axis>>(s_from_scaled_axis),
      method<call_static<&s_from_euler, &vm::mat3_from_euler>>(s_from_euler),
      method<call_static<&s_from_rotation_x, &vm::mat3_from_rotation_x>>(s_from_rotation_x),
      method<call_static<&s_from_rotation_y, &vm::mat3_from_rotation_y>>(s_from_rotation_y),
      method<call_static<&s_from_rotation_z, &vm::mat3_from_rotation_z>>(s_from_rotation_z),
      method<call_static<&s_from_angle, &vm::mat3_from_angle>>(s_from_angle),
      method<call_static<&s_from_translation, &vm::mat3_from_translation>>(s_from_translation),
      method<call_static<&s_from_scale, &vm::mat3_from_scale>>(s_from_scale),
      method<call_static<&s_from_scale_angle_translation, &vm::mat3_from_scale_angle_translation>>(
          s_from_scale_angle_translation),
      method<call_static<&s_from_mat4, &vm::mat3_from_mat4>>(s_from_mat4),
      method<call_static<&s_from_mat4_minor, &vm::mat3_from_mat4_minor>>(s_from_mat4_minor),
      method<call_static<&s_look_to_rh, &vm::mat3_look_to_rh>>(s_look_to_rh),
      method<call_static<&s_look_to_lh, &vm::mat3_look_to_lh>>(s_look_to_lh),
      method<call_method<&s_transform_point2, &vm::transform_point2>>(s_transform_point2),
      method<call_method<&s_transform_vector2, &vm::transform_vector2>>(s_transform_vector2),
  };
  // The dict and JSON forms carry the nine elements in storage (column) order.
  Mat3Class::VC::append(m, Mat3Class::VC::dict_json_methods());
  // The finished table is returned by value to create_mat3_type.
  return m;
}

}  // namespace

// Hands the table to the shared matrix class at N = 3, which builds the Python type with these
// methods added.
PyTypeObject* create_mat3_type() { return Mat3Class::create(mat3_methods()); }

}  // namespace tarnwick::py
