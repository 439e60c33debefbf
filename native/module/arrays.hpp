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
