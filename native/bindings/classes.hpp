// Type creation entry points of every class, called by the module's registration procedure.
#pragma once
#include <vector>

#include "module/types.hpp"

namespace tarnwick::py {

PyTypeObject* create_euler_rot_type();
PyTypeObject* create_vec2_type();
PyTypeObject* create_vec3_type();
PyTypeObject* create_vec4_type();
PyTypeObject* create_quat_type();
PyTypeObject* create_mat3_type();
PyTypeObject* create_mat4_type();
PyTypeObject* create_affine3_type();
PyTypeObject* create_sphere_type();
PyTypeObject* create_capsule_type();
PyTypeObject* create_shape_type();

// Vec3 methods that take or return the matrix and quaternion classes live with those classes.
std::vector<MethodEntry> vec3_extra_methods();

}  // namespace tarnwick::py
