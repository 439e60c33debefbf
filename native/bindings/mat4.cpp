// The Python class Mat4: the shared matrix class at N = 4, plus the 4x4-only constructors (rotations in the
// upper-left block, translations and scales, view and projection matrices), the point and vector transforms
// and the decomposition into scale, rotation and translation.
#include "bindings/matrix_common.hpp"

namespace tarnwick::py {

// Wraps a double-precision 4x4 matrix as a Python Mat4 object.
PyObject* to_py(const vm::DMat4& v) { return wrap_as(ClassId::Mat4, v); }

namespace {

using Mat4Class = matrix::MatClass<4>;
using vm::DMat4;
using vm::DVec3;

// Class name that every signature macro below writes into its Sig.
constexpr const char* kName = "Mat4";

// The affine transform shares these names, so the Mat4 forms are picked out here.
DVec3 transform_point3(const DMat4& m, const DVec3& p) { return vm::transform_point3(m, p); }
// Each wrapper has exactly one signature, so its address can serve as the template argument of
// call_method.
DVec3 transform_vector3(const DMat4& m, const DVec3& v) { return vm::transform_vector3(m, v); }
DVec3 project_point3(const DMat4& m, const DVec3& p) { return vm::project_point3(m, p); }
// Unpacks the library's result struct into a three-element tuple ordered scale, rotation,
// translation. The binding then returns all three parts as one value.
std::tuple<DVec3, vm::DQuat, DVec3> to_scale_rotation_translation(const DMat4& m) {
  vm::ScaleRotationTranslation srt = vm::to_scale_rotation_translation(m);
  return {srt.scale, srt.rotation, srt.translation};
}

// Both macros declare a Sig for this class, and the static form marks a method as called on the
// class with no receiver. They are undefined once the table of signatures ends.
#define TW_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__}
#define TW_STATIC_SIG(var, name, ...) Sig var{kName, name, __VA_ARGS__, SigKind::Static}
// These static constructors each forward unchanged to the vm function with the matching name.
TW_STATIC_SIG(s_from_diagonal, "from_diagonal", {{"diagonal"}});
TW_STATIC_SIG(s_from_quat, "from_quat", {{"rotation"}});
TW_STATIC_SIG(s_from_axis_angle, "from_axis_angle", {{"axis"}, {"angle"}});
TW_STATIC_SIG(s_from_euler, "from_euler", {{"order"}, {"a"}, {"b"}, {"c"}});
TW_STATIC_SIG(s_from_rotation_x, "from_rotation_x", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_y, "from_rotation_y", {{"angle"}});
TW_STATIC_SIG(s_from_rotation_z, "from_rotation_z", {{"angle"}});
// from_mat3 takes a single matrix m, while from_mat3_translation pairs a 3x3 block with a
// translation.
TW_STATIC_SIG(s_from_mat3, "from_mat3", {{"m"}});
TW_STATIC_SIG(s_from_mat3_translation, "from_mat3_translation", {{"mat3"}, {"translation"}});
TW_STATIC_SIG(s_from_translation, "from_translation", {{"translation"}});
TW_STATIC_SIG(s_from_scale, "from_scale", {{"scale"}});
TW_STATIC_SIG(s_from_rotation_translation, "from_rotation_translation", {{"rotation"}, {"translation"}});
TW_STATIC_SIG(s_from_scale_rotation_translation, "from_scale_rotation_translation",
              {{"scale"}, {"rotation"}, {"translation"}});
// These are bound methods. to_scale_rotation_translation takes only the receiver, and the three
// transforms each take one argument, rhs.
TW_SIG(s_to_scale_rotation_translation, "to_scale_rotation_translation", {});
TW_SIG(s_transform_point3, "transform_point3", {{"rhs"}});
TW_SIG(s_transform_vector3, "transform_vector3", {{"rhs"}});
TW_SIG(s_project_point3, "project_point3", {{"rhs"}});
// Unlike the Mat3 view rotations, these view matrices take an eye parameter first. The look_to
// forms then take dir, and the look_at forms take center, each followed by up.
TW_STATIC_SIG(s_look_to_rh, "look_to_rh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_to_lh, "look_to_lh", {{"eye"}, {"dir"}, {"up"}});
TW_STATIC_SIG(s_look_at_rh, "look_at_rh", {{"eye"}, {"center"}, {"up"}});
TW_STATIC_SIG(s_look_at_lh, "look_at_lh", {{"eye"}, {"center"}, {"up"}});
// The finite perspective signatures share a four-parameter list. The infinite ones, defined next,
// drop z_far and keep fov_y_radians, aspect_ratio and z_near.
#define TW_PERSPECTIVE(var, name) \
  TW_STATIC_SIG(var, name, {{"fov_y_radians"}, {"aspect_ratio"}, {"z_near"}, {"z_far"}})
#define TW_PERSPECTIVE_INFINITE(var, name) \
  TW_STATIC_SIG(var, name, {{"fov_y_radians"}, {"aspect_ratio"}, {"z_near"}})
// The three finite perspective forms differ only in their Python name and the vm function they
// forward to.
TW_PERSPECTIVE(s_perspective_rh_gl, "perspective_rh_gl");
TW_PERSPECTIVE(s_perspective_lh, "perspective_lh");
TW_PERSPECTIVE(s_perspective_rh, "perspective_rh");
// The four infinite forms, plain and reverse in each handedness, take three parameters each.
TW_PERSPECTIVE_INFINITE(s_perspective_infinite_lh, "perspective_infinite_lh");
TW_PERSPECTIVE_INFINITE(s_perspective_infinite_rh, "perspective_infinite_rh");
TW_PERSPECTIVE_INFINITE(s_perspective_infinite_reverse_lh, "perspective_infinite_reverse_lh");
TW_PERSPECTIVE_INFINITE(s_perspective_infinite_reverse_rh, "perspective_infinite_reverse_rh");
// The orthographic and frustum lists have the same six positions. Orthographic names the last two
// near and far, while frustum names them z_near and z_far, and these are the names the signature
// reports.
#define TW_ORTHOGRAPHIC(var, name) \
  TW_STATIC_SIG(var, name, {{"left"}, {"right"}, {"bottom"}, {"top"}, {"near"}, {"far"}})
#define TW_FRUSTUM(var, name) \
  TW_STATIC_SIG(var, name, {{"left"}, {"right"}, {"bottom"}, {"top"}, {"z_near"}, {"z_far"}})
TW_ORTHOGRAPHIC(s_orthographic_rh_gl, "orthographic_rh_gl");
TW_ORTHOGRAPHIC(s_orthographic_lh, "orthographic_lh");
TW_ORTHOGRAPHIC(s_orthographic_rh, "orthographic_rh");
TW_FRUSTUM(s_frustum_rh_gl, "frustum_rh_gl");
TW_FRUSTUM(s_frustum_lh, "frustum_lh");
TW_FRUSTUM(s_frustum_rh, "frustum_rh");
#undef TW_PERSPECTIVE
#undef TW_PERSPECTIVE_INFINITE
#undef TW_ORTHOGRAPHIC
#undef TW_FRUSTUM
#undef TW_SIG
#undef TW_STATIC_SIG

// Builds the whole Mat4-only table as one list. Entries reach create in the order written here,
// starting with the static constructors, then the decomposition and transforms, then the view and
// projection matrices.
std::vector<MethodEntry> mat4_methods() {
  // Each static entry goes through call_static, and each receiver-taking entry through
  // call_method, pairing a signature with the function it dispatches to.
  return {
      method<call_static<&s_from_diagonal, &vm::mat4_from_diagonal>>(s_from_diagonal),
      method<call_static<&s_from_quat, &vm::mat4_from_quat>>(s_from_quat),
      method<call_static<&s_from_axis_angle, &vm::mat4_from_axis_angle>>(s_from_axis_angle),
      method<call_static<&s_from_euler, &vm::mat4_from_euler>>(s_from_euler),
      method<call_static<&s_from_rotation_x, &vm::mat4_from_rotation_x>>(s_from_rotation_x),
      method<call_static<&s_from_rotation_y, &vm::mat4_from_rotation_y>>(s_from_rotation_y),
      method<call_static<&s_from_rotation_z, &vm::mat4_from_rotation_z>>(s_from_rotation_z),
      method<call_static<&s_from_mat3, &vm::mat4_from_mat3>>(s_from_mat3),
      method<call_static<&s_from_mat3_translation, &vm::mat4_from_mat3_translation>>(s_from_mat3_translation),
      method<call_static<&s_from_translation, &vm::mat4_from_translation>>(s_from_translation),
      method<call_static<&s_from_scale, &vm::mat4_from_scale>>(s_from_scale),
      method<call_static<&s_from_rotation_translation, &vm::mat4_from_rotation_translation>>(
          s_from_rotation_translation),
      method<call_static<&s_from_scale_rotation_translation, &vm::mat4_from_scale_rotation_translation>>(
          s_from_scale_rotation_translation),
      method<call_method<&s_to_scale_rotation_translation, &to_scale_rotation_translation>>(
          s_to_scale_rotation_translation),
      method<call_method<&s_transform_point3, &transform_point3>>(s_transform_point3),
      method<call_method<&s_transform_vector3, &transform_vector3>>(s_transform_vector3),
      method<call_method<&s_project_point3, &project_point3>>(s_project_point3),
      method<call_static<&s_look_to_rh, &vm::mat4_look_to_rh>>(s_look_to_rh),
      method<call_static<&s_look_to_lh, &vm::mat4_look_to_lh>>(s_look_to_lh),
      method<call_static<&s_look_at_rh, &vm::mat4_look_at_rh>>(s_look_at_rh),
      method<call_static<&s_look_at_lh, &vm::mat4_look_at_lh>>(s_look_at_lh),
      method<call_static<&s_perspective_rh_gl, &vm::mat4_perspective_rh_gl>>(s_perspective_rh_gl),
      method<call_static<&s_perspective_lh, &vm::mat4_perspective_lh>>(s_perspective_lh),
      method<call_static<&s_perspective_rh, &vm::mat4_perspective_rh>>(s_perspective_rh),
      method<call_static<&s_perspective_infinite_lh, &vm::mat4_perspective_infinite_lh>>(s_perspective_infinite_lh),
      method<call_static<&s_perspective_infinite_rh, &vm::mat4_perspective_infinite_rh>>(s_perspective_infinite_rh),
      method<call_static<&s_perspective_infinite_reverse_lh, &vm::mat4_perspective_infinite_reverse_lh>>(
          s_perspective_infinite_reverse_lh),
      method<call_static<&s_perspective_infinite_reverse_rh, &vm::mat4_perspective_infinite_reverse_rh>>(
          s_perspective_infinite_reverse_rh),
      method<call_static<&s_orthographic_rh_gl, &vm::mat4_orthographic_rh_gl>>(s_orthographic_rh_gl),
      method<call_static<&s_orthographic_lh, &vm::mat4_orthographic_lh>>(s_orthographic_lh),
      method<call_static<&s_orthographic_rh, &vm::mat4_orthographic_rh>>(s_orthographic_rh),
      method<call_static<&s_frustum_rh_gl, &vm::mat4_frustum_rh_gl>>(s_frustum_rh_gl),
      method<call_static<&s_frustum_lh, &vm::mat4_frustum_lh>>(s_frustum_lh),
      method<call_static<&s_frustum_rh, &vm::mat4_frustum_rh>>(s_frustum_rh),
  };
}

}  // namespace

// Hands the table to the shared matrix class at N = 4, which builds the Python type with these
// methods added.
PyTypeObject* create_mat4_type() { return Mat4Class::create(mat4_methods()); }

}  // namespace tarnwick::py
