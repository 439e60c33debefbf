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
PyTypeObject* create_cuboid_type();
PyTypeObject* create_cylinder_type();
PyTypeObject* create_convex_polytope_type();
PyTypeObject* create_convex_polygon_type();
PyTypeObject* create_line_type();
PyTypeObject* create_ray_type();
PyTypeObject* create_line_segment_type();
PyTypeObject* create_plane_type();
PyTypeObject* create_pointcloud_type();
PyTypeObject* create_sphere_collection_type();
PyTypeObject* create_shape_type();
PyTypeObject* create_collider_type();
PyTypeObject* create_interval_type();
PyTypeObject* create_nearest_type();
PyTypeObject* create_quadratic_bezier_type();
PyTypeObject* create_cubic_bezier_type();
PyTypeObject* create_polyline_type();
PyTypeObject* create_spline_type();

// Vec3 methods that take or return the matrix and quaternion classes live with those classes.
std::vector<MethodEntry> vec3_extra_methods();

}  // namespace tarnwick::py
