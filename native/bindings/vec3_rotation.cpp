// Vec3 methods built on the rotation classes: `angle` returns a Mat3 and `from_spherical` reads one.
#include "module/dispatch.hpp"
#include "vector_math/vec3_rotation.hpp"
#include "bindings/classes.hpp"

namespace tarnwick::py {
namespace {

// ref_axis is optional with the default text "None".
Sig s_angle{"Vec3", "angle", {{"ref_axis", "None"}}};
Sig s_from_spherical{"Vec3", "from_spherical", {{"rotation"}, {"radius"}}, SigKind::Static};

PyObject* angle(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // ref starts as the x axis and is replaced only when parse converts a supplied ref_axis.
  vm::DVec3 ref{1.0, 0.0, 0.0};
  if (!parse(s_angle, args, nargs, kw, into(to_vec3, ref))) return nullptr;
  vm::RotationArcMatrix r = vm::rotation_between_directions(value_of<vm::DVec3>(self), ref);
  // Both error kinds become ValueError; only RotationArcError::None goes on to return the matrix
  // through to_py.
  switch (r.error) {
    case vm::RotationArcError::ZeroDirection:
      PyErr_SetString(PyExc_ValueError, "Rotation undefined for zero translation vector.");
      return nullptr;
    case vm::RotationArcError::ZeroReference:
      PyErr_SetString(PyExc_ValueError, "ref_axis must be non-zero");
      return nullptr;
    case vm::RotationArcError::None:
      break;
  }
  return to_py(r.matrix);
}

}  // namespace

// These entries are appended to Vec3's table by VecClass<3>::add_dimension_methods.
std::vector<MethodEntry> vec3_extra_methods() {
  return {
      method<angle>(s_angle),
      method<call_static<&s_from_spherical, &vm::from_spherical>>(s_from_spherical),
  };
}

}  // namespace tarnwick::py
