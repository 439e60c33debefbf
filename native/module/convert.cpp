/*
 * Provides the argument converters: each takes a PyObject, writes a native value and returns false
 * with an exception set on failure. Scalars go through the float and index protocols. Byte strings
 * come from bytes, bytearray or int lists. Vectors and quaternions are tried as an exact instance,
 * then a sequence of the right length, then x/y/z/w attributes. A failed sequence attempt
 * continues only when discard_trial_error clears it. Matrices are taken as an exact instance or
 * from to_cols_array(), and shape points are doubles narrowed to single precision.
 */
#include "module/convert.hpp"

#include <cstring>

namespace tarnwick::py {

// Passes the borrowed object through unchanged; it lives as long as the call's arguments.
bool to_object(PyObject* o, PyObject** out) {
  *out = o;
  return true;
}

// Exact floats skip PyFloat_AsDouble's protocol lookup; since -1.0 is a legitimate value,
// PyErr_Occurred tells it apart from failure.
bool to_double(PyObject* o, double* out) {
  if (PyFloat_CheckExact(o)) {
    *out = PyFloat_AS_DOUBLE(o);
    return true;
  }
  double v = PyFloat_AsDouble(o);
  if (v == -1.0 && PyErr_Occurred()) return false;
  *out = v;
  return true;
}

bool to_float32(PyObject* o, float* out) {
  double v;
  if (!to_double(o, &v)) return false;
  *out = static_cast<float>(v);  // round to nearest; beyond the range becomes infinite
  return true;
}

// Negative ints make PyLong_AsSize_t raise OverflowError; the all-ones result is ambiguous in the
// same way as -1.0 in to_double.
bool to_index(PyObject* o, std::size_t* out) {
  Ref index(PyNumber_Index(o));
  if (!index) return false;
  std::size_t v = PyLong_AsSize_t(index.get());
  if (v == static_cast<std::size_t>(-1) && PyErr_Occurred()) return false;
  *out = v;
  return true;
}

// Only ints and objects with __index__ qualify; older interpreters would also take __int__ (floats).
bool to_long(PyObject* o, long* out) {
  Ref index(PyNumber_Index(o));
  if (!index) return false;
  long v = PyLong_AsLong(index.get());
  if (v == -1 && PyErr_Occurred()) return false;
  *out = v;
  return true;
}

// For example, "'int' object is not an instance of 'str'".
bool fail_not_instance(PyObject* o, const char* what) {
  PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of '%s'", Py_TYPE(o)->tp_name, what);
  return false;
}

bool to_str(PyObject* o, std::string_view* out) {
  if (!PyUnicode_Check(o)) return fail_not_instance(o, "str");
  Py_ssize_t size;
  // The view points into the str's own UTF-8 buffer and stays valid only while the str lives;
  // strings that cannot be encoded, such as lone surrogates, fail here.
  const char* data = PyUnicode_AsUTF8AndSize(o, &size);
  if (!data) return false;
  *out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

bool refuse_str_as_list() {
  PyErr_SetString(PyExc_TypeError, "a str is not accepted where a list is expected");
  return false;
}

// One item of a byte list: an int in 0..255; anything larger or negative is the out-of-range error.
static bool to_byte(PyObject* o, char* out) {
  long v;
  // Values beyond long, such as 2**70, are mapped to -1 so they report the same out-of-range error
  // as 300 or -1; non-overflow errors such as TypeError propagate unchanged.
  if (!to_long(o, &v)) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
    PyErr_Clear();
    v = -1;
  }
  if (v < 0 || v > 255) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  *out = static_cast<char>(v);
  return true;
}

bool to_bytes(PyObject* o, ByteString* result) {
  if (PyBytes_Check(o)) {
    // A bytes object is immutable, so it is viewed in place without copying.
    result->view = std::string_view(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o)));
    return true;
  }
  if (PyByteArray_Check(o)) {
    // Copied: a bytearray can change size while a later conversion runs Python code.
    result->owned.assign(PyByteArray_AS_STRING(o), static_cast<std::size_t>(PyByteArray_GET_SIZE(o)));
    result->view = result->owned;
    return true;
  }
  std::vector<char> items;
  // Any other object is read as a list whose items each go through to_byte.
  if (!to_list_of(o, to_byte, &items)) return false;
  result->owned.assign(items.begin(), items.end());
  result->view = result->owned;
  return true;
}

bool check_list_argument(PyObject* o) {
  // A str is itself a sequence, so it is checked first to give the specific message.
  if (PyUnicode_Check(o)) return refuse_str_as_list();
  if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
  return true;
}

bool to_doubles(PyObject* o, std::size_t n, double* out) {
  // Only a tuple is read through its item array: an item's __float__ can shrink a list while it is being
  // read, so lists take the indexed path below, which fetches and holds each item in turn.
  if (PyTuple_CheckExact(o)) {
    Py_ssize_t len = PyTuple_GET_SIZE(o);
    // The length must equal n exactly: (1, 2) for n = 3 gives "expected a sequence of length 3
    // (got 2)".
    if (static_cast<std::size_t>(len) != n) {
      PyErr_Format(PyExc_ValueError, "expected a sequence of length %zu (got %zd)", n, len);
      return false;
    }
    PyObject** items = &PyTuple_GET_ITEM(o, 0);
    for (std::size_t i = 0; i < n; ++i)
      if (!to_double(items[i], &out[i])) return false;
    return true;
  }
  if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
  // PyObject_Length may run the object's __len__, and returns -1 with the error set.
  Py_ssize_t len = PyObject_Length(o);
  if (len < 0) return false;
  if (static_cast<std::size_t>(len) != n) {
    PyErr_Format(PyExc_ValueError, "expected a sequence of length %zu (got %zd)", n, len);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Each item is fetched as a new reference and held while it is converted; if the sequence has
    // shrunk meanwhile, the fetch fails and that error is returned.
    Ref item(PySequence_GetItem(o, static_cast<Py_ssize_t>(i)));
    if (!item || !to_double(item.get(), &out[i])) return false;
  }
  return true;
}

bool doubles_from_attributes(PyObject* o, const char* const* names, std::size_t n, double* out) {
  // Stops at the first attribute that is missing or does not convert.
  for (std::size_t i = 0; i < n; ++i) {
    Ref attr(PyObject_GetAttrString(o, names[i]));
    if (!attr || !to_double(attr.get(), &out[i])) return false;
  }
  return true;
}

// Attributes are read as a prefix of this list: N = 3 reads x, y and z.
static const char* const kXyzw[] = {"x", "y", "z", "w"};

template <int N>
static bool vec_from_forms(PyObject* o, ClassId id, bool sequence_form, vm::DVec<N>* out) {
  if (is_exact(o, id)) {
    *out = value_of<vm::DVec<N>>(o);
    return true;
  }
  // Vec2 passes false, so it accepts only an exact instance or x/y attributes, never a plain
  // sequence.
  if (sequence_form) {
    if (to_doubles(o, N, out->c)) return true;
    if (!discard_trial_error()) return false;
  }
  return doubles_from_attributes(o, kXyzw, N, out->c);
}

bool to_vec2(PyObject* o, vm::DVec2* out) { return vec_from_forms<2>(o, ClassId::Vec2, false, out); }
bool to_vec3(PyObject* o, vm::DVec3* out) { return vec_from_forms<3>(o, ClassId::Vec3, true, out); }
bool to_vec4(PyObject* o, vm::DVec4* out) { return vec_from_forms<4>(o, ClassId::Vec4, true, out); }

bool to_quat(PyObject* o, vm::DQuat* out) {
  if (is_exact(o, ClassId::Quat)) {
    *out = value_of<vm::DQuat>(o);
    return true;
  }
  // Quaternion components are read in x, y, z, w order, both from a sequence and from attributes.
  if (to_doubles(o, 4, out->c)) return true;
  if (!discard_trial_error()) return false;
  return doubles_from_attributes(o, kXyzw, 4, out->c);
}

// Matrices that are not exact instances are read through their `to_cols_array()` result; nested lists are
// deliberately not accepted as matrices.
static bool cols_array(PyObject* o, std::size_t n, double* out) {
  Ref cols(PyObject_CallMethod(o, "to_cols_array", nullptr));
  return cols && to_doubles(cols.get(), n, out);
}

bool to_mat3(PyObject* o, vm::DMat3* out) {
  if (is_exact(o, ClassId::Mat3)) {
    *out = value_of<vm::DMat3>(o);
    return true;
  }
  double v[9];
  if (!cols_array(o, 9, v)) return false;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out->cols[c].c[r] = v[c * 3 + r];
  return true;
}

bool to_mat4(PyObject* o, vm::DMat4* out) {
  if (is_exact(o, ClassId::Mat4)) {
    *out = value_of<vm::DMat4>(o);
    return true;
  }
  double v[16];
  if (!cols_array(o, 16, v)) return false;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out->cols[c].c[r] = v[c * 4 + r];
  return true;
}

bool to_affine3(PyObject* o, vm::DAffine3* out) {
  if (is_exact(o, ClassId::Affine3)) {
    *out = value_of<vm::DAffine3>(o);
    return true;
  }
  // Both parts go through the full converters, so any form to_mat3 and to_vec3 accept works for
  // matrix3 and translation.
  Ref m(PyObject_GetAttrString(o, "matrix3"));
  if (!m || !to_mat3(m.get(), &out->m)) return false;
  Ref t(PyObject_GetAttrString(o, "translation"));
  return t && to_vec3(t.get(), &out->t);
}

static void narrow3(const double* v, vm::Vec3f* out) {
  *out = vm::Vec3f{vm::narrow(v[0]), vm::narrow(v[1]), vm::narrow(v[2])};
}

bool to_shape_vec3(PyObject* o, vm::Vec3f* out) {
  // An exact Vec3 is what the sequence form would read anyway; reading it directly skips three item calls.
  if (is_exact(o, ClassId::Vec3)) {
    *out = vm::narrow(value_of<vm::DVec3>(o));
    return true;
  }
  double v[3];
  if (to_doubles(o, 3, v)) {
    narrow3(v, out);
    return true;
  }
  if (!discard_trial_error()) return false;
  if (!doubles_from_attributes(o, kXyzw, 3, v)) return false;
  narrow3(v, out);
  return true;
}

// Only the sequence form is accepted; there is no exact-instance or attribute fallback.
bool to_single_triple(PyObject* o, vm::Vec3f* out) {
  double v[3];
  if (!to_doubles(o, 3, v)) return false;
  narrow3(v, out);
  return true;
}

bool to_single_3x3(PyObject* o, vm::Vec3f (*out)[3]) {
  if (!PySequence_Check(o)) return fail_not_instance(o, "Sequence");
  Py_ssize_t len = PyObject_Length(o);
  if (len < 0) return false;
  if (len != 3) {
    PyErr_Format(PyExc_ValueError, "expected a sequence of length 3 (got %zd)", len);
    return false;
  }
  // The outer length is checked once, then each row is fetched anew and must itself be a length-3
  // sequence.
  for (Py_ssize_t i = 0; i < 3; ++i) {
    Ref row(PySequence_GetItem(o, i));
    if (!row || !to_single_triple(row.get(), &(*out)[i])) return false;
  }
  return true;
}

}  // namespace tarnwick::py
