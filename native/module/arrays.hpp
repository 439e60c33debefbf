// NumPy interop for the value classes. NumPy is imported on the first call that needs it, so importing the
// module stays cheap for programs that never touch arrays.
#pragma once
#include "module/binder.hpp"

#include <cstddef>
#include <vector>

#include "vector_math/fvec.hpp"

namespace tarnwick::py {

// A new C-ordered float64 array: one dimension of n, or rows x cols taken from column-major storage
// (element [r][c] is column c, row r).
PyObject* numpy_vector(const double* v, std::size_t n);
PyObject* numpy_matrix(const double* cols, std::size_t rows, std::size_t ncols);

// Reads a one- or two-dimensional array argument into a vector / column-major matrix. Shape mismatches
// raise "<cls>.from_numpy expected shape (n,)" / "(r, c)".
bool vector_from_numpy(PyObject* obj, std::size_t n, const char* cls, double* out);
bool matrix_from_numpy(PyObject* obj, std::size_t rows, std::size_t ncols, const char* cls, double* cols);
// Reads a two-dimensional array argument of any strides row by row into `out` (row-major); ValueError
// `shape_error` when the second dimension is not `ncols`.
bool rows_from_numpy(PyObject* obj, std::size_t ncols, const char* shape_error, std::vector<double>* out);

// A float array argument read in place. float32 and float64 arrays in native byte order, aligned, of any
// strides are used as they are (no Python object per element); anything else goes through NumPy's
// conversion to float64, whose errors propagate. The caller checks the dimensions. `owner` keeps the data
// alive; no Python code runs while the elements are read.
struct FloatArray {
  Ref owner;
  const char* data = nullptr;
  bool single = false;  // float32 elements, else float64
  int ndim = 0;
  Py_ssize_t dims[2] = {0, 0};     // the first two dimensions
  Py_ssize_t strides[2] = {0, 0};  // in bytes

  // Element (i, j) (j ignored for one dimension) narrowed to single precision like every shape argument.
  float narrowed(Py_ssize_t i, Py_ssize_t j = 0) const;
  // out[i] = narrowed(i, j) for i in [0, n).
  void narrow_column(Py_ssize_t j, std::size_t n, float* out) const;
};
bool float_array(PyObject* obj, FloatArray* out);

// A new one-dimensional bool array of n elements (uninitialised) and its data.
PyObject* numpy_bools(std::size_t n, unsigned char** data);

// The fast form of a list of points: an exact ndarray of shape (n, 3), float32 or float64 in native byte
// order, any strides, read straight into single-precision points with the value each row would get from
// the sequence rules (every element taken as a double, then narrowed). Returns 1 when it read the array,
// 0 (nothing set, `out` untouched) for every other object, which then takes the general path, and -1 with
// the error set when NumPy could not be loaded.
int point_rows_from_array(PyObject* obj, std::vector<vm::Vec3f>* out);

// `__array__(dtype=None, copy=None)`: `array` is a fresh array (stolen); converted to `dtype` when one is
// given; copy=False is refused because a new array is always made.
PyObject* array_protocol_result(PyObject* array, PyObject* dtype, PyObject* copy);

}  // namespace tarnwick::py
