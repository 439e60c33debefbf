// Conversion of Python arguments into native values. Every converter returns false with the Python error
// set; where a kind lists several accepted forms they are tried in order, earlier errors are discarded and
// the last form's error is the one raised.
#pragma once
#include "module/classes.hpp"
#include "module/errors.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vector_math/daffine3.hpp"
#include "vector_math/dmat3.hpp"
#include "vector_math/dmat4.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"
#include "vector_math/euler.hpp"
#include "vector_math/fvec.hpp"

namespace tarnwick::py {

bool to_object(PyObject* o, PyObject** out);  // the object itself, borrowed
bool to_double(PyObject* o, double* out);
bool to_float32(PyObject* o, float* out);
bool to_index(PyObject* o, std::size_t* out);
bool to_long(PyObject* o, long* out);
// A byte-string argument: bytes and bytearray are viewed in place (valid for the duration of the call, while
// the argument is alive); any other sequence of ints 0..255 is copied into `owned`.
struct ByteString {
  std::string_view view;
  std::string owned;
};
bool to_bytes(PyObject* o, ByteString* out);
bool to_str(PyObject* o, std::string_view* out);  // UTF-8 view valid while `o` lives

// A sequence of exactly n numbers (the fixed-length rule).
bool to_doubles(PyObject* o, std::size_t n, double* out);
// The attribute form: each name read and converted as a float, in order.
bool doubles_from_attributes(PyObject* o, const char* const* names, std::size_t n, double* out);

bool to_vec2(PyObject* o, vm::DVec2* out);
bool to_vec3(PyObject* o, vm::DVec3* out);
bool to_vec4(PyObject* o, vm::DVec4* out);

bool to_quat(PyObject* o, vm::DQuat* out);      // exact Quat; else a sequence of 4; else attributes x, y, z, w
bool to_mat3(PyObject* o, vm::DMat3* out);      // exact Mat3; else to_cols_array() as a sequence of 9
bool to_mat4(PyObject* o, vm::DMat4* out);      // exact Mat4; else to_cols_array() as a sequence of 16
bool to_affine3(PyObject* o, vm::DAffine3* out);  // exact Affine3; else attributes matrix3 (Mat3), translation (Vec3)
bool to_euler_order(PyObject* o, vm::EulerOrder* out);  // an EulerRot member only

// Shape arguments, narrowed to single precision.
bool to_shape_vec3(PyObject* o, vm::Vec3f* out);       // a sequence of 3 numbers; else attributes x, y, z
bool to_single_triple(PyObject* o, vm::Vec3f* out);    // a sequence of 3 numbers only
bool to_single_3x3(PyObject* o, vm::Vec3f (*out)[3]);  // a sequence of 3 single triples

// The list kind: any sequence but a str, its items taken by iteration and converted in order.
bool check_list_argument(PyObject* o);
template <class T, class Convert>
bool to_list_of(PyObject* o, Convert convert, std::vector<T>* out) {
  if (!check_list_argument(o)) return false;
  out->clear();
  // The length is only a capacity hint; a failing or lying __len__ changes nothing but the reservation.
  Py_ssize_t hint = PyObject_Length(o);
  if (hint < 0 && !discard_trial_error()) return false;
  out->reserve(static_cast<std::size_t>(hint > 0 ? (hint < 65536 ? hint : 65536) : 0));
  Ref it(PyObject_GetIter(o));
  if (!it) return false;
  SignalPoll poll;
  while (Ref item{PyIter_Next(it.get())}) {
    if (!poll()) return false;
    T value;
    if (!convert(item.get(), &value)) return false;
    out->push_back(value);
  }
  return !PyErr_Occurred();
}

template <int N> bool to_dvec(PyObject* o, vm::DVec<N>* out);
template <> inline bool to_dvec<2>(PyObject* o, vm::DVec2* out) { return to_vec2(o, out); }
template <> inline bool to_dvec<3>(PyObject* o, vm::DVec3* out) { return to_vec3(o, out); }
template <> inline bool to_dvec<4>(PyObject* o, vm::DVec4* out) { return to_vec4(o, out); }

// A str where a list is expected is refused rather than split into characters.
bool refuse_str_as_list();
// "'<type>' object is not an instance of '<what>'"
bool fail_not_instance(PyObject* o, const char* what);

}  // namespace tarnwick::py
