/*
 * Moves data between NumPy arrays and the module's double vectors, column-major matrices and
 * single-precision points, loading NumPy's C API lazily through numpy_ready before any array call.
 * Outgoing arrays are fresh C-ordered float64 or bool arrays filled by copying. Incoming arguments
 * go through as_float64, which turns nested lists into tuple snapshots and has NumPy build an
 * aligned float64 array of exactly the wanted dimensionality; elements are then read by byte
 * stride. float_array and point_rows_from_array instead read suitable float32/float64 arrays in
 * place, and anything else is converted or handed back to the general path.
 */
#include "module/arrays.hpp"

#include <cstring>

// Names the pointer to NumPy's C-API table that _import_array fills; every PyArray_* call below
// goes through it.
#define PY_ARRAY_UNIQUE_SYMBOL tarnwick_ARRAY_API
#include <numpy/arrayobject.h>

namespace tarnwick::py {

// The flag is set only after a successful import, so a failed import returns false with NumPy's
// exception set, and the next call tries again.
static bool numpy_ready() {
  static bool ready = false;
  if (!ready) {
    if (_import_array() < 0) return false;
    ready = true;
  }
  return true;
}

// A freshly created array is C-contiguous, so all n doubles are copied with one memcpy; on a
// failed import or allocation it returns null with the error set.
PyObject* numpy_vector(const double* v, std::size_t n) {
  if (!numpy_ready()) return nullptr;
  npy_intp dims[1] = {static_cast<npy_intp>(n)};
  PyObject* arr = PyArray_SimpleNew(1, dims, NPY_FLOAT64);
  if (!arr) return nullptr;
  std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)), v, n * sizeof(double));
  return arr;
}

PyObject* numpy_matrix(const double* cols, std::size_t rows, std::size_t ncols) {
  if (!numpy_ready()) return nullptr;
  npy_intp dims[2] = {static_cast<npy_intp>(rows), static_cast<npy_intp>(ncols)};
  PyObject* arr = PyArray_SimpleNew(2, dims, NPY_FLOAT64);
  if (!arr) return nullptr;
  auto* data = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)));
  // Transposes column-major input into row-major output: with rows=2 and ncols=3, data[5] (row 1,
  // column 2) comes from cols[2*2+1] = cols[5], and data[1] (row 0, column 1) comes from cols[2].
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < ncols; ++c) data[r * ncols + c] = cols[c * rows + r];
  return arr;
}

// The array argument kind: float64 arrays of the right dimensionality pass through; anything else goes
// through NumPy's own conversion, whose errors propagate. FORCECAST gives that conversion the casting
// of numpy.asarray(obj, dtype=float64), so object and long-double arrays convert like everywhere else.
// Lists are handed to NumPy as tuple snapshots: an element's __float__ may resize the list it sits in, and
// some NumPy releases read a list's items after such a resize. Tuples cannot change under the conversion.
static PyObject* snapshot_lists(PyObject* obj, int depth) {
  // Anything that is not a list, tuples included, is returned as a new reference without being
  // descended into; depth 3 copies the outer list and lists nested two levels below it.
  if (!PyList_Check(obj) || depth == 0) return new_ref(obj);
  Py_ssize_t n = PyList_GET_SIZE(obj);
  // Holding the tuple in a Ref means an early return on a failed element releases the partly
  // filled tuple.
  Ref copy(PyTuple_New(n));
  if (!copy) return nullptr;
  for (Py_ssize_t i = 0; i < n; ++i) {  // no Python code runs here, so the list cannot change
    PyObject* item = snapshot_lists(PyList_GET_ITEM(obj, i), depth - 1);
    if (!item) return nullptr;
    // PyTuple_SET_ITEM steals the reference that snapshot_lists returned.
    PyTuple_SET_ITEM(copy.get(), i, item);
  }
  return copy.release();
}

static PyArrayObject* as_float64(PyObject* obj, int ndim) {
  if (!numpy_ready()) return nullptr;
  Ref input(snapshot_lists(obj, ndim + 1));
  if (!input) return nullptr;
  // With both the minimum and maximum depth set to ndim, NumPy itself raises for the wrong
  // dimensionality; PyArray_FromAny consumes the descriptor reference, and the result is a new
  // reference or null.
  PyObject* arr = PyArray_FromAny(input.get(), PyArray_DescrFromType(NPY_FLOAT64), ndim, ndim,
                                  NPY_ARRAY_ALIGNED | NPY_ARRAY_FORCECAST, nullptr);
  return reinterpret_cast<PyArrayObject*>(arr);
}

// Addresses the element through byte strides, so transposed, sliced or negatively strided arrays
// read correctly; for a C-ordered 2x3 float64 array the strides are 24 and 8, so (1, 2) sits 40
// bytes in.
static double element(PyArrayObject* a, npy_intp i, npy_intp j, int ndim) {
  const char* p = static_cast<const char*>(PyArray_DATA(a)) + i * PyArray_STRIDE(a, 0);
  if (ndim == 2) p += j * PyArray_STRIDE(a, 1);
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool vector_from_numpy(PyObject* obj, std::size_t n, const char* cls, double* out) {
  Ref arr(reinterpret_cast<PyObject*>(as_float64(obj, 1)));
  if (!arr) return false;
  auto* a = reinterpret_cast<PyArrayObject*>(arr.get());
  // Nothing is written to out before the shape check passes, so out stays untouched on every
  // failure.
  if (PyArray_DIM(a, 0) != static_cast<npy_intp>(n)) {
    PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu,)", cls, n);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = element(a, static_cast<npy_intp>(i), 0, 1);
  return true;
}

bool matrix_from_numpy(PyObject* obj, std::size_t rows, std::size_t ncols, const char* cls, double* cols) {
  Ref arr(reinterpret_cast<PyObject*>(as_float64(obj, 2)));
  if (!arr) return false;
  auto* a = reinterpret_cast<PyArrayObject*>(arr.get());
  if (PyArray_DIM(a, 0) != static_cast<npy_intp>(rows) || PyArray_DIM(a, 1) != static_cast<npy_intp>(ncols)) {
    PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu, %zu)", cls, rows, ncols);
    return false;
  }
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < ncols; ++c)
      cols[c * rows + r] = element(a, static_cast<npy_intp>(r), static_cast<npy_intp>(c), 2);
  return true;
}

// Only the column count is checked, so any row count is allowed; a (0, ncols) array leaves out
// empty.
bool rows_from_numpy(PyObject* obj, std::size_t ncols, const char* shape_error, std::vector<double>* out) {
  Ref arr(reinterpret_cast<PyObject*>(as_float64(obj, 2)));
  if (!arr) return false;
  auto* a = reinterpret_cast<PyArrayObject*>(arr.get());
  if (PyArray_DIM(a, 1) != static_cast<npy_intp>(ncols)) {
    PyErr_SetString(PyExc_ValueError, shape_error);
    return false;
  }
  const npy_intp rows = PyArray_DIM(a, 0);
  out->resize(static_cast<std::size_t>(rows) * ncols);
  for (npy_intp r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < ncols; ++c)
      (*out)[static_cast<std::size_t>(r) * ncols + c] = element(a, r, static_cast<npy_intp>(c), 2);
  return true;
}

bool float_array(PyObject* obj, FloatArray* out) {
  if (!numpy_ready()) return false;
  // Only native-order, aligned float32/float64 arrays are read in place; an integer or
  // byte-swapped array takes the conversion below.
  auto usable = [](PyObject* o) {
    if (!PyArray_Check(o)) return false;
    auto* a = reinterpret_cast<PyArrayObject*>(o);
    const int type = PyArray_TYPE(a);
    return (type == NPY_FLOAT32 || type == NPY_FLOAT64) && PyArray_ISNOTSWAPPED(a) && PyArray_ISALIGNED(a);
  };
  if (usable(obj)) {
    out->owner = Ref::borrow(obj);
  } else {
    Ref input(snapshot_lists(obj, 3));
    if (!input) return false;
    // Dimension limits of 0 and 0 let NumPy return any dimensionality, including zero-dimensional,
    // which is why the caller must check dims.
    out->owner = Ref(PyArray_FromAny(input.get(), PyArray_DescrFromType(NPY_FLOAT64), 0, 0,
                                     NPY_ARRAY_ALIGNED | NPY_ARRAY_FORCECAST, nullptr));
    if (!out->owner) return false;
  }
  auto* a = reinterpret_cast<PyArrayObject*>(out->owner.get());
  out->data = static_cast<const char*>(PyArray_DATA(a));
  out->single = PyArray_TYPE(a) == NPY_FLOAT32;
  out->ndim = PyArray_NDIM(a);
  // Only the first two dimensions and strides are recorded; for a zero-dimensional array both stay
  // 0.
  for (int d = 0; d < 2 && d < out->ndim; ++d) {
    out->dims[d] = PyArray_DIM(a, d);
    out->strides[d] = PyArray_STRIDE(a, d);
  }
  return true;
}

// float32 elements are returned as stored, and float64 ones are narrowed by a plain cast.
float FloatArray::narrowed(Py_ssize_t i, Py_ssize_t j) const {
  const char* p = data + i * strides[0] + (ndim > 1 ? j * strides[1] : 0);
  if (single) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  double v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<float>(v);
}

template <class T>
static void narrow_strided(const char* p, Py_ssize_t stride, std::size_t n, float* out) {
  for (std::size_t i = 0; i < n; ++i, p += stride) {
    T v;
    std::memcpy(&v, p, sizeof v);
    out[i] = static_cast<float>(v);
  }
}

// Walks down column j, or the whole of a one-dimensional array, stepping strides[0] bytes per
// element.
void FloatArray::narrow_column(Py_ssize_t j, std::size_t n, float* out) const {
  const char* p = data + (ndim > 1 ? j * strides[1] : 0);
  if (single)
    narrow_strided<float>(p, strides[0], n, out);
  else
    narrow_strided<double>(p, strides[0], n, out);
}

// data is written only when the array was created; its n bytes are uninitialised, so the caller
// must fill every one.
PyObject* numpy_bools(std::size_t n, unsigned char** data) {
  if (!numpy_ready()) return nullptr;
  npy_intp dims[1] = {static_cast<npy_intp>(n)};
  PyObject* arr = PyArray_SimpleNew(1, dims, NPY_BOOL);
  if (arr) *data = static_cast<unsigned char*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)));
  return arr;
}

namespace {
// Each element goes through double before vm::narrow, which is the route the sequence path takes;
// widening a float32 is exact, so both paths yield the same points.
template <class F>
void read_point_rows(PyArrayObject* a, std::vector<vm::Vec3f>* out) {
  const npy_intp rows = PyArray_DIM(a, 0), row_step = PyArray_STRIDE(a, 0), col_step = PyArray_STRIDE(a, 1);
  const char* base = static_cast<const char*>(PyArray_DATA(a));
  out->resize(static_cast<std::size_t>(rows));
  vm::Vec3f* dst = out->data();
  for (npy_intp r = 0; r < rows; ++r) {
    const char* p = base + r * row_step;
    F v[3];
    std::memcpy(&v[0], p, sizeof(F));
    std::memcpy(&v[1], p + col_step, sizeof(F));
    std::memcpy(&v[2], p + 2 * col_step, sizeof(F));
    dst[r] = vm::Vec3f{vm::narrow(static_cast<double>(v[0])), vm::narrow(static_cast<double>(v[1])),
                       vm::narrow(static_cast<double>(v[2]))};
  }
}
}  // namespace

int point_rows_from_array(PyObject* obj, std::vector<vm::Vec3f>* out) {
  // Lists and tuples never need NumPy; and only an object whose type is NumPy's own array can be one.
  if (PyList_CheckExact(obj) || PyTuple_CheckExact(obj) || std::strcmp(Py_TYPE(obj)->tp_name, "numpy.ndarray") != 0)
    return 0;
  // NumPy is loaded only once the type name matches, so passing an ordinary object never imports
  // it.
  if (!numpy_ready()) return -1;
  // The exact check confirms the type really is NumPy's ndarray and excludes subclasses, which
  // take the general path.
  if (!PyArray_CheckExact(obj)) return 0;
  auto* a = reinterpret_cast<PyArrayObject*>(obj);
  // Alignment is not required here because read_point_rows copies every element with memcpy.
  if (PyArray_NDIM(a) != 2 || PyArray_DIM(a, 1) != 3 || !PyArray_ISNOTSWAPPED(a)) return 0;
  const int type = PyArray_TYPE(a);
  if (type == NPY_FLOAT64) {
    read_point_rows<double>(a, out);
  } else if (type == NPY_FLOAT32) {
    read_point_rows<float>(a, out);
  } else {
    // Other dtypes, such as integer arrays, return 0 so the general sequence rules handle them.
    return 0;
  }
  return 1;
}

PyObject* array_protocol_result(PyObject* array, PyObject* dtype, PyObject* copy) {
  // The Ref takes over the stolen reference, so every return below releases it; a null array
  // carries the error of its construction.
  Ref arr(array);
  if (!arr) return nullptr;
  if (copy) {
    // Any truthy copy, such as True, is accepted because a new array is made anyway; only a falsy
    // value is refused.
    int truth = PyObject_IsTrue(copy);
    if (truth < 0) return nullptr;
    if (!truth) {
      PyErr_SetString(PyExc_ValueError, "Unable to avoid copy while creating an array as requested.");
      return nullptr;
    }
  }
  if (!dtype) return arr.release();
  // astype returns a further new array, and the Ref then drops the intermediate one.
  return PyObject_CallMethod(arr.get(), "astype", "O", dtype);
}

}  // namespace tarnwick::py
