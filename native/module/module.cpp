// The module entry: one exported initialisation function handing the interpreter a multi-phase module
// definition whose single execution step registers the classes in their fixed order.
#include "bindings/classes.hpp"
#include "module/types.hpp"

namespace tarnwick::py {
namespace {

struct Registration {
  const char* name;
  PyTypeObject* (*create)();
};

// Registration order of the module. A class joins this table, in its place, when it is built.
const Registration kClasses[] = {
    {"EulerRot", create_euler_rot_type},
    {"Vec2", create_vec2_type},
    {"Vec3", create_vec3_type},
    {"Vec4", create_vec4_type},
    {"Quat", create_quat_type},
    {"Mat3", create_mat3_type},
    {"Mat4", create_mat4_type},
    {"Affine3", create_affine3_type},
    {"Sphere", create_sphere_type},
    {"Capsule", create_capsule_type},
    {"Cuboid", create_cuboid_type},
    {"Cylinder", create_cylinder_type},
    {"ConvexPolytope", create_convex_polytope_type},
    {"ConvexPolygon", create_convex_polygon_type},
    {"Line", create_line_type},
    {"Ray", create_ray_type},
    {"LineSegment", create_line_segment_type},
    {"Plane", create_plane_type},
    {"Pointcloud", create_pointcloud_type},
    {"SphereCollection", create_sphere_collection_type},
    {"Shape", create_shape_type},
    {"Collider", create_collider_type},
    {"Interval", create_interval_type},
    {"Nearest", create_nearest_type},
    {"QuadraticBezier", create_quadratic_bezier_type},
    {"CubicBezier", create_cubic_bezier_type},
    {"Polyline", create_polyline_type},
    {"Spline", create_spline_type},
};

int exec_module(PyObject* module) noexcept {
  for (const Registration& r : kClasses) {
    PyTypeObject* type = r.create();
    if (!type) return -1;
    Py_INCREF(type);
    if (PyModule_AddObject(module, r.name, reinterpret_cast<PyObject*>(type)) < 0) {
      Py_DECREF(type);
      return -1;
    }
  }
  return 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tarnwick",
    "",
    0,
    nullptr,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace tarnwick::py

PyMODINIT_FUNC PyInit__tarnwick(void) { return PyModuleDef_Init(&tarnwick::py::module_def); }
